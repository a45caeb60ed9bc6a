using Tarnholm.Tiles;
using VorelEngine;
using LibraryColor = Tarnholm.Utils.Color;
using LibraryVector = Tarnholm.Utils.Vector3;

namespace Tarnholm.Client
{
    // Conversions between the voxel library's values and scene values. One tile is one scene unit;
    // tile textures are cells of one atlas in a 16 x 16 grid, cell t in column t mod 16 and row
    // t div 16 from the top.
    public static class SceneConvert
    {
        public const int AtlasCells = 16;
        const float kTileSize = 1f;

        public static Vector3 TileToVector(int x, int y, int z)
        {
            return new Vector3(x * kTileSize, y * kTileSize, z * kTileSize);
        }

        public static Vector3 TilePositionToVector(int x, int y, int z)
        {
            return TileToVector(x, y, z);
        }

        // Halves round to the even neighbour.
        public static TilePosition VectorToTilePosition(Vector3 v)
        {
            return new TilePosition(RoundToInt(v.x), RoundToInt(v.y), RoundToInt(v.z));
        }

        public static int RoundToInt(float value)
        {
            return (int)Mathf.Round(value / kTileSize);
        }

        public static float ToFloat(int value)
        {
            return value * kTileSize;
        }

        public static Vector3 FromLibraryVector(LibraryVector v)
        {
            return new Vector3(v.x, v.y, v.z);
        }

        public static LibraryVector ToLibraryVector(Vector3 v)
        {
            return new LibraryVector(v.x, v.y, v.z);
        }

        public static Color FromLibraryColor(LibraryColor c)
        {
            return new Color(c.r, c.g, c.b, c.a);
        }

        // The texture of one atlas cell; the atlas's pixel origin is its bottom left.
        public static Texture2D AtlasCellTexture(Texture2D atlas, int index)
        {
            int cell = atlas.width / AtlasCells;
            int x = index % AtlasCells * cell;
            int y = atlas.height - cell * (index / AtlasCells);
            return CopyTextureRegion(atlas, x, y, cell, cell);
        }

        // A point-filtered copy of the block of w x h pixels whose top edge is at y.
        public static Texture2D CopyTextureRegion(Texture2D source, int x, int y, int w, int h)
        {
            var copy = new Texture2D(w, h, TextureFormat.ARGB32, false);
            copy.SetPixels(source.GetPixels(x, y - h, w, h));
            copy.filterMode = FilterMode.Point;
            copy.Apply();
            return copy;
        }
    }
}
