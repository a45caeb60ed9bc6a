using System;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client
{
    // The quads of one sector, built from the tile store: every visible face of every tile becomes one
    // quad of four fresh vertices (its own normal, colour, uv and uv2), sorted into five triangle
    // lists. The buffers grow and are reused; nothing here calls the engine, so the builder runs
    // (and is measured) without a mesh.
    public sealed class SectorGeometry
    {
        // The triangle lists in submesh order.
        public const int SolidList = 0, SeeThroughList = 1, OtherList = 2, DamagedList = 3, AnimatedList = 4;
        public const int ListCount = 5;
        const float Cell = 1f / SceneConvert.AtlasCells;
        // The most quads one tile gives: six faces and four overlays.
        const int MostVerticesPerTile = (MeshUtils.FaceCount + 4) * 4;

        public Vector3[] vertices = new Vector3[4096];
        public Vector3[] normals = new Vector3[4096];
        public Color[] colors = new Color[4096];
        public Vector2[] uvs = new Vector2[4096];
        public Vector2[] uv2s = new Vector2[4096];
        public int vertexCount;
        public readonly int[][] triangles = new int[ListCount][];
        public readonly int[] triangleCounts = new int[ListCount];
        // The sum of the ambient light of the sector's tiles at the last build.
        public int ambientSum;

        // Per tile type for the current build: its draw mode (None for a type without a definition)
        // and whether its tiles are drawn at all (a definition with six face textures).
        readonly TileDrawMode[] modeOf = new TileDrawMode[TileDefinition.MaxDefinitions];
        readonly bool[] drawable = new bool[TileDefinition.MaxDefinitions];
        readonly float[] liquidCorners = new float[4];
        // The sector's cells with a layer of their neighbours round them, read once per build
        // (x fastest, then y, then z), and whether each lies in the world.
        const int Padded = Sector.Size + 2, PaddedPlane = Padded * Padded;
        readonly Tile[] cells = new Tile[Padded * PaddedPlane];
        readonly bool[] inside = new bool[Padded * PaddedPlane];
        readonly int[] faceSteps = new int[MeshUtils.FaceCount];

        public SectorGeometry()
        {
            for (int l = 0; l < ListCount; ++l)
                triangles[l] = new int[6144];
        }

        // The step in the padded copy to the cell behind each face.
        void PrepareSteps()
        {
            for (int f = 0; f < MeshUtils.FaceCount; ++f)
            {
                TilePosition o = MeshUtils.FaceOffsets[f];
                faceSteps[f] = o.x + o.y * Padded + o.z * PaddedPlane;
            }
        }

        // Fills the buffers with the quads of the 16 x 16 x 16 tiles from origin. dayLevel is the day
        // cycle's ambient level; cracks and overlays are the texture indices of the crack stages and of
        // the overlay frames, either may be empty or null (no crack, no overlay). With colorsOnly only
        // the colours are written, in the same order (a relight); the other buffers keep what they had.
        public void Build(TileManager tiles, TilePosition origin, int dayLevel, int[] cracks, int[] overlays, bool colorsOnly)
        {
            if (MeshUtils.LightLevels == null)
                MeshUtils.InitTables();
            PrepareTypes(tiles.Definitions);
            PrepareSteps();
            CopyCells(tiles, origin);
            vertexCount = 0;
            Array.Clear(triangleCounts, 0, ListCount);
            int sum = 0;
            float day = MeshUtils.LightLevels[Math.Min(Math.Max(dayLevel, 0), MeshUtils.LightLevelCount - 1)];
            bool hasCracks = cracks != null && cracks.Length > 0;
            bool hasOverlays = overlays != null && overlays.Length > 0;
            TileDefinition[] definitions = tiles.Definitions;
            float[] levels = MeshUtils.LightLevels;
            float[] shades = MeshUtils.FaceShade;
            bool[] overlayFaces = MeshUtils.OverlayFaces;
            Tile[] cells = this.cells;
            bool[] inside = this.inside;
            for (int z = 0; z < Sector.Size; ++z)
                for (int y = 0; y < Sector.Size; ++y)
                    for (int x = 0; x < Sector.Size; ++x)
                    {
                        int i = (x + 1) + (y + 1) * Padded + (z + 1) * PaddedPlane;
                        Tile tile = cells[i];
                        sum += tile.light & 0x0F;
                        if (tile.type == 0 || tile.IsDynamic() || !drawable[tile.type])
                            continue;
                        if (vertexCount + MostVerticesPerTile > vertices.Length)
                            Grow(vertexCount + MostVerticesPerTile);
                        TileDefinition def = definitions[tile.type];
                        TileDrawMode mode = def.drawMode;
                        int list = colorsOnly ? 0 : ListOf(def, mode, tile);
                        bool surface = mode == TileDrawMode.Liquid && inside[i + Padded] && cells[i + Padded].type != tile.type;
                        bool cornersMade = false;
                        int[] faceTextures = def.faceTextures;
                        for (int f = 0; f < MeshUtils.FaceCount; ++f)
                        {
                            int t = faceTextures[f == MeshUtils.Back ? MeshUtils.Forward : f == MeshUtils.Forward ? MeshUtils.Back : f];
                            int qi = i + faceSteps[f];
                            if (t < 0 || !inside[qi])
                                continue;
                            Tile q = cells[qi];
                            TileDrawMode qmode = modeOf[q.type];
                            bool side = mode == TileDrawMode.Liquid && qmode == TileDrawMode.Liquid && !surface &&
                                        f != MeshUtils.Down && f != MeshUtils.Up && inside[qi + Padded] &&
                                        cells[qi + Padded].type != tile.type;
                            if (mode == qmode && mode != TileDrawMode.SeeThrough && !q.IsDynamic() && !side)
                                continue;
                            float c = day * levels[q.light & 0x0F] + levels[q.light >> 4];
                            if (c > 1f)
                                c = 1f;
                            float shaded = c * shades[f];
                            var color = new Color(shaded, shaded, shaded, 1f);
                            bool overlay = hasOverlays && tile.IsBurning() && overlayFaces[f];
                            if (colorsOnly)
                            {
                                int quads = overlay ? 8 : 4;
                                for (int k = 0; k < quads; ++k)
                                    colors[vertexCount + k] = color;
                                vertexCount += quads;
                                continue;
                            }
                            var local = new Vector3(x, y, z);
                            if (overlay)
                            {
                                int o = overlays[(origin.x + x + origin.y + y + origin.z + z) % overlays.Length];
                                EmitQuad(MeshUtils.OverlayVertices, f, local, color, o, SeeThroughList, 0f);
                                Uv2(0, false);
                                vertexCount += 4;
                            }
                            if ((surface || side) && !cornersMade)
                            {
                                ComputeLiquidCorners(i, tile);
                                cornersMade = true;
                            }
                            // A liquid's top corners (or, beside a lower surface, its side's bottom
                            // corners) take the liquid's corner heights.
                            EmitQuad(MeshUtils.FaceVertices, f, local, color, t, list, surface ? 0.5f : side ? -0.5f : 0f);
                            int energy = tile.GetEnergy();
                            if (mode == TileDrawMode.Solid && energy < def.energy && hasCracks)
                            {
                                int stage = cracks.Length * (def.energy - energy) / def.energy;
                                if (stage >= cracks.Length)
                                    stage = cracks.Length - 1;
                                Uv2(cracks[stage], true);
                            }
                            else
                            {
                                Uv2(0, false);
                            }
                            vertexCount += 4;
                        }
                    }
            ambientSum = sum;
        }

        // The sector's cells and the layer round it, and which of them lie in the world.
        void CopyCells(TileManager tiles, TilePosition origin)
        {
            for (int z = 0; z < Padded; ++z)
                for (int y = 0; y < Padded; ++y)
                {
                    int row = y * Padded + z * PaddedPlane;
                    int wy = origin.y + y - 1, wz = origin.z + z - 1;
                    for (int x = 0; x < Padded; ++x)
                    {
                        int wx = origin.x + x - 1;
                        bool valid = tiles.IsValidTile(wx, wy, wz);
                        inside[row + x] = valid;
                        cells[row + x] = valid ? tiles.GetTile(wx, wy, wz) : default(Tile);
                    }
                }
        }

        void PrepareTypes(TileDefinition[] definitions)
        {
            for (int type = 0; type < modeOf.Length; ++type)
            {
                TileDefinition def = definitions != null && type < definitions.Length ? definitions[type] : null;
                modeOf[type] = def == null ? TileDrawMode.None : def.drawMode;
                drawable[type] = def != null && def.faceTextures != null && def.faceTextures.Length >= MeshUtils.FaceCount;
            }
        }

        // Solid tiles (and solid liquids) go to the first list at full energy and to the damaged list
        // below it; an animated definition goes to the animated list whatever its draw mode.
        static int ListOf(TileDefinition def, TileDrawMode mode, Tile tile)
        {
            int list;
            if (mode == TileDrawMode.Solid || (mode == TileDrawMode.Liquid && def.solid))
                list = tile.GetEnergy() == def.energy ? SolidList : DamagedList;
            else if (mode == TileDrawMode.SeeThrough)
                list = SeeThroughList;
            else
                list = OtherList;
            return def.alternateMaterial ? AnimatedList : list;
        }

        // Four vertices of face f from the corner table, placed at local, with the face's normal, the
        // colour, the uv of atlas cell t and the six indices appended to the list. Corners whose y is
        // shapedY (+-0.5; 0 for none) take the liquid corner height: (+x, +z) corner 0, (+x, -z) 1,
        // (-x, -z) 2, (-x, +z) 3.
        void EmitQuad(Vector3[] table, int f, Vector3 local, Color color, int t, int list, float shapedY)
        {
            int n = vertexCount;
            Vector3 normal = MeshUtils.FaceNormals[f];
            for (int k = 0; k < 4; ++k)
            {
                Vector3 v = table[4 * f + k];
                if (v.y == shapedY)
                    v.y = liquidCorners[v.x == 0.5f ? (v.z == 0.5f ? 0 : 1) : (v.z == 0.5f ? 3 : 2)];
                vertices[n + k] = new Vector3(v.x + local.x, v.y + local.y, v.z + local.z);
                normals[n + k] = normal;
                colors[n + k] = color;
            }
            CellCorners(uvs, n, t);
            int count = triangleCounts[list];
            int[] indices = triangles[list];
            if (count + 6 > indices.Length)
            {
                Array.Resize(ref indices, indices.Length * 2);
                triangles[list] = indices;
            }
            indices[count] = n;
            indices[count + 1] = n + 1;
            indices[count + 2] = n + 2;
            indices[count + 3] = n + 2;
            indices[count + 4] = n + 3;
            indices[count + 5] = n;
            triangleCounts[list] = count + 6;
        }

        void Uv2(int t, bool crack)
        {
            if (crack)
            {
                CellCorners(uv2s, vertexCount, t);
                return;
            }
            for (int k = 0; k < 4; ++k)
                uv2s[vertexCount + k] = new Vector2(0, 0);
        }

        // The cell's corners bottom-left, top-left, top-right, bottom-right; an index of 256 or more
        // lies below the atlas (v below 0).
        internal static void CellCorners(Vector2[] into, int at, int t)
        {
            float left = t % SceneConvert.AtlasCells * Cell;
            float top = 1f - t / SceneConvert.AtlasCells * Cell;
            into[at] = new Vector2(left, top - Cell);
            into[at + 1] = new Vector2(left, top);
            into[at + 2] = new Vector2(left + Cell, top);
            into[at + 3] = new Vector2(left + Cell, top - Cell);
        }

        // The heights of the liquid's four top corners in the tile's local range -0.5 to 0.5: the mean
        // of its own level and the three tiles round each corner (cell i of the padded copy).
        void ComputeLiquidCorners(int i, Tile tile)
        {
            float[] h = liquidCorners;
            float own = MeshUtils.LiquidHeight(tile.GetExtra());
            for (int k = 0; k < 4; ++k)
                h[k] = own;
            AddLiquidCornerContribution(i, tile, 0, -1, 1, 2);
            AddLiquidCornerContribution(i, tile, 0, 1, 0, 3);
            AddLiquidCornerContribution(i, tile, -1, 0, 2, 3);
            AddLiquidCornerContribution(i, tile, 1, 0, 0, 1);
            AddLiquidCornerContribution(i, tile, -1, -1, 2, -1);
            AddLiquidCornerContribution(i, tile, 1, -1, 1, -1);
            AddLiquidCornerContribution(i, tile, -1, 1, 3, -1);
            AddLiquidCornerContribution(i, tile, 1, 1, 0, -1);
            for (int k = 0; k < 4; ++k)
                h[k] = h[k] * 0.25f - 0.5f;
        }

        // One horizontal neighbour's share of corners a and b (b < 0 for a diagonal). A neighbour
        // outside the world adds nothing; a diagonal cut off by two other tiles adds the next lower
        // level of the tile itself.
        void AddLiquidCornerContribution(int i, Tile tile, int dx, int dz, int a, int b)
        {
            int qi = i + dx + dz * PaddedPlane;
            if (!inside[qi])
                return;
            float[] h = liquidCorners;
            if (b < 0 && cells[i + dx].type != tile.type && cells[i + dz * PaddedPlane].type != tile.type)
            {
                h[a] += MeshUtils.LiquidHeight(tile.GetExtra() + 1);
                return;
            }
            Tile q = cells[qi];
            float add = q.type == tile.type ? MeshUtils.LiquidHeight(q.GetExtra()) : 0.5f;
            h[a] += add;
            if (b >= 0)
                h[b] += add;
        }

        void Grow(int least)
        {
            int size = vertices.Length;
            while (size < least)
                size *= 2;
            Array.Resize(ref vertices, size);
            Array.Resize(ref normals, size);
            Array.Resize(ref colors, size);
            Array.Resize(ref uvs, size);
            Array.Resize(ref uv2s, size);
        }
    }
}
