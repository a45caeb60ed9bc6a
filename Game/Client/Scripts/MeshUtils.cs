using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client
{
    // The fixed geometry and light tables every tile mesh is built from. Faces are numbered back (-z),
    // forward (+z), down, up, right (+x), left (-x); the voxel library numbers its faces (and the six
    // face textures of a tile definition) +z, -z, down, up, +x, -x, so a mesh reads face f's texture
    // at LibraryFace(f). The controller builds the tables once at start-up; meshes only read them.
    public struct MeshUtils
    {
        public const int FaceCount = 6;
        public const int Back = 0, Forward = 1, Down = 2, Up = 3, Right = 4, Left = 5;
        public const int LightLevelCount = 16;
        // How far an overlay quad stands in front of its side face.
        public const float OverlayOutset = 0.05f;

        // Corner k of face f at 4f + k, on the unit cube round the tile's centre; each face's corners
        // run clockwise seen from outside, so (0, 1, 2) and (2, 3, 0) face outward.
        public static Vector3[] FaceVertices;
        public static Vector3[] FaceNormals;
        public static TilePosition[] FaceOffsets;
        public static float[] FaceShade;
        // FaceVertices with every x and z of +-0.5 moved out to +-0.55.
        public static Vector3[] OverlayVertices;
        public static bool[] OverlayFaces;
        // Level i is 0.8 times level i + 1; level 15 is 1.
        public static float[] LightLevels;

        static readonly float[] corners = {
            -0.5f, -0.5f, -0.5f,  -0.5f, 0.5f, -0.5f,  0.5f, 0.5f, -0.5f,  0.5f, -0.5f, -0.5f,
            0.5f, -0.5f, 0.5f,  0.5f, 0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,  -0.5f, -0.5f, 0.5f,
            0.5f, -0.5f, -0.5f,  0.5f, -0.5f, 0.5f,  -0.5f, -0.5f, 0.5f,  -0.5f, -0.5f, -0.5f,
            0.5f, 0.5f, 0.5f,  0.5f, 0.5f, -0.5f,  -0.5f, 0.5f, -0.5f,  -0.5f, 0.5f, 0.5f,
            0.5f, -0.5f, -0.5f,  0.5f, 0.5f, -0.5f,  0.5f, 0.5f, 0.5f,  0.5f, -0.5f, 0.5f,
            -0.5f, -0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f, -0.5f,  -0.5f, -0.5f, -0.5f,
        };

        public static void InitTables()
        {
            FaceVertices = new Vector3[FaceCount * 4];
            FaceNormals = new Vector3[FaceCount];
            FaceShade = new float[FaceCount];
            FaceOffsets = new TilePosition[FaceCount];
            LightLevels = new float[LightLevelCount];
            for (int f = 0; f < FaceCount; ++f)
            {
                for (int k = 0; k < 4; ++k)
                {
                    int at = (4 * f + k) * 3;
                    FaceVertices[4 * f + k] = new Vector3(corners[at], corners[at + 1], corners[at + 2]);
                }
                FaceNormals[f] = Normal(f);
            }
            FaceShade[Back] = FaceShade[Forward] = 0.36f;
            FaceShade[Down] = FaceShade[Up] = 0.6f;
            FaceShade[Right] = FaceShade[Left] = 0.48f;
            for (int f = 0; f < FaceCount; ++f)
                FaceOffsets[f] = new TilePosition((int)FaceNormals[f].x, (int)FaceNormals[f].y, (int)FaceNormals[f].z);
            OverlayVertices = new Vector3[FaceCount * 4];
            OverlayFaces = new bool[FaceCount];
            for (int i = 0; i < OverlayVertices.Length; ++i)
            {
                Vector3 v = FaceVertices[i];
                OverlayVertices[i] = new Vector3(Outward(v.x), v.y, Outward(v.z));
            }
            OverlayFaces[Back] = OverlayFaces[Forward] = OverlayFaces[Right] = OverlayFaces[Left] = true;
            LightLevels[LightLevelCount - 1] = 1f;
            for (int i = LightLevelCount - 2; i >= 0; --i)
                LightLevels[i] = LightLevels[i + 1] * 0.8f;
        }

        static Vector3 Normal(int face)
        {
            switch (face)
            {
                case Back: return Vector3.back;
                case Forward: return Vector3.forward;
                case Down: return Vector3.down;
                case Up: return Vector3.up;
                case Right: return Vector3.right;
                default: return Vector3.left;
            }
        }

        static float Outward(float c)
        {
            return c == 0.5f ? 0.5f + OverlayOutset : c == -0.5f ? -0.5f - OverlayOutset : c;
        }

        // The surface height of a liquid level: level 0 is a full tile, 8 and above an empty one.
        public static float LiquidHeight(int level)
        {
            return level <= 8 ? (8 - level) / 8f : 0f;
        }

        // The library's number of face f (the index into TileDefinition.faceTextures): back and
        // forward change places, the other four agree.
        public static int LibraryFace(int face)
        {
            return face == Back ? Forward : face == Forward ? Back : face;
        }
    }
}
