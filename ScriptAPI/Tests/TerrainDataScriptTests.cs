using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The terrain data's heightmap, size and waving-grass calls from script, over data made with
    // new TerrainData(): shapes of the arrays, the bounds checks and their messages, and the
    // refusal of handles that are no live terrain data.
    [TestFixture]
    public class TerrainDataScriptTests
    {
        private const string kOutOfBounds = "Trying to access out-of-bounds terrain height information.";
        private readonly List<Object> m_Made = new List<Object>();

        private TerrainData MakeData()
        {
            TerrainData data = new TerrainData();
            m_Made.Add(data);
            return data;
        }

        [TearDown]
        public void DestroyMade()
        {
            foreach (Object o in m_Made)
                if (o != null)
                    Object.DestroyImmediate(o);
            m_Made.Clear();
        }

        private static void CallPrivate(TerrainData data, string name, params object[] arguments)
        {
            MethodInfo method = typeof(TerrainData).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Instance);
            Assert.IsNotNull(method, name);
            try
            {
                method.Invoke(data, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        [Test]
        public void ANewTerrainDataHasTheSmallestMap()
        {
            TerrainData data = MakeData();
            Assert.AreEqual(33, data.heightmapWidth);
            Assert.AreEqual(33, data.heightmapHeight);
            Assert.AreEqual(33, data.heightmapResolution);
            float[,] all = data.GetHeights(0, 0, data.heightmapWidth, data.heightmapHeight);
            Assert.AreEqual(33, all.GetLength(0));
            Assert.AreEqual(33, all.GetLength(1));
            foreach (float h in all)
                Assert.AreEqual(0f, h);
        }

        // GetHeights blocks: rows and columns of the answer, or -1 for the out-of-bounds refusal.
        [TestCase(0, 0, 33, 33, 33, 33)]
        [TestCase(32, 32, 1, 1, 1, 1)]
        [TestCase(0, 0, 0, 5, 5, 0)]
        [TestCase(4, 7, 3, 0, 0, 3)]
        [TestCase(1, 0, 33, 1, -1, -1)]
        [TestCase(0, 1, 1, 33, -1, -1)]
        [TestCase(-1, 0, 1, 1, -1, -1)]
        [TestCase(0, -1, 1, 1, -1, -1)]
        [TestCase(5, 0, -1, 1, -1, -1)]
        [TestCase(0, 5, 1, -1, -1, -1)]
        [TestCase(0, 0, -1, 1, -1, -1)]
        [TestCase(1, 1, int.MaxValue, 1, -1, -1)]
        public void GetHeightsAnswersTheBlockOrRefusesIt(int x, int y, int width, int height, int rows, int columns)
        {
            TerrainData data = MakeData();
            if (rows < 0)
            {
                ArgumentException e = Assert.Throws<ArgumentException>(() => data.GetHeights(x, y, width, height));
                Assert.AreEqual(kOutOfBounds, e.Message);
                return;
            }
            float[,] block = data.GetHeights(x, y, width, height);
            Assert.AreEqual(rows, block.GetLength(0));
            Assert.AreEqual(columns, block.GetLength(1));
        }

        [Test]
        public void HeightsRoundTripRowMajor()
        {
            TerrainData data = MakeData();
            data.size = new Vector3(100, 50, 200);
            data.SetHeights(0, 0, new float[,] { { 1.0f, 0.5f } });
            float[,] back = data.GetHeights(0, 0, 2, 1);
            Assert.AreEqual(1.0f, back[0, 0]);
            Assert.AreEqual(0.5f, back[0, 1]);
            // Sample (1, 0) is the column, not the row: world height half the size's y.
            Assert.AreEqual(50f, data.GetHeight(0, 0), 1e-3f);
            Assert.AreEqual(25f, data.GetHeight(1, 0), 1e-2f);
            Assert.AreEqual(0f, data.GetHeight(0, 1));

            // A block away from the origin lands at [y, x] of the map; values are clamped to 0..1.
            data.SetHeights(3, 5, new float[,] { { 0.25f, 2f, -1f }, { 0.75f, 0f, 0f } });
            float[,] map = data.GetHeights(0, 0, 33, 33);
            Assert.AreEqual(0.25f, map[5, 3], 1e-4f);
            Assert.AreEqual(1f, map[5, 4]);
            Assert.AreEqual(0f, map[5, 5]);
            Assert.AreEqual(0.75f, map[6, 3], 1e-4f);
        }

        // The managed checks of SetHeights: the whole map passes, one more column or row or a
        // negative base does not; a null array is a null reference.
        [TestCase(0, 0, 33, 33, null)]
        [TestCase(1, 1, 32, 32, null)]
        [TestCase(0, 0, 33, 34, typeof(ArgumentException))]
        [TestCase(0, 0, 34, 33, typeof(ArgumentException))]
        [TestCase(1, 0, 1, 33, typeof(ArgumentException))]
        [TestCase(-1, 0, 1, 1, typeof(ArgumentException))]
        [TestCase(0, -1, 1, 1, typeof(ArgumentException))]
        [TestCase(0, 0, -1, 0, typeof(NullReferenceException))]
        public void SetHeightsChecksItsBlock(int x, int y, int rows, int columns, Type raised)
        {
            TerrainData data = MakeData();
            float[,] heights = rows < 0 ? null : new float[rows, columns];
            if (heights != null && rows > 0 && columns > 0)
                heights[0, 0] = 0.5f;
            if (raised == null)
            {
                data.SetHeights(x, y, heights);
                Assert.AreEqual(0.5f, data.GetHeights(x, y, 1, 1)[0, 0], 1e-4f);
                return;
            }
            Exception e = Assert.Throws(raised, () => data.SetHeights(x, y, heights));
            if (raised == typeof(ArgumentException))
                StringAssert.Contains("33x33", e.Message, "the message gives the map size");
            Assert.AreEqual(0f, data.GetHeights(0, 0, 1, 1)[0, 0], "nothing written");
        }

        // The native bodies check what a caller that skips the managed checks passes: blocks past the
        // map, negative sizes, and blocks larger than the array.
        [TestCase("Internal_SetHeights", 1, 0, 33, 1, 33)]
        [TestCase("Internal_SetHeightsDelayLOD", 1, 0, 33, 1, 33)]
        [TestCase("Internal_SetHeightsDelayLOD", 0, 30, 2, 4, 8)]
        [TestCase("Internal_SetHeights", -1, 0, 1, 1, 1)]
        [TestCase("Internal_SetHeights", 0, 0, -2, -2, 4)]
        [TestCase("Internal_SetHeights", 0, 0, 3, 3, 4)]
        [TestCase("Internal_SetHeightsDelayLOD", 0, 0, 2, 2, 3)]
        public void TheNativeSettersRefuseBlocksOutsideTheMapOrTheArray(string call, int x, int y, int width, int height,
                                                                        int arrayLength)
        {
            TerrainData data = MakeData();
            float[,] heights = new float[1, arrayLength];
            for (int i = 0; i < arrayLength; ++i)
                heights[0, i] = 1f;
            ArgumentException e = Assert.Throws<ArgumentException>(() => CallPrivate(data, call, x, y, width, height, heights));
            Assert.AreEqual(kOutOfBounds, e.Message);
            foreach (float h in data.GetHeights(0, 0, 33, 33))
                Assert.AreEqual(0f, h, "nothing written");
        }

        [Test]
        public void SetHeightsDelayLODRefusesABlockPastTheMap()
        {
            TerrainData data = MakeData();
            ArgumentException e = Assert.Throws<ArgumentException>(() => data.SetHeightsDelayLOD(30, 0, new float[1, 4]));
            Assert.AreEqual(kOutOfBounds, e.Message);
            data.SetHeightsDelayLOD(1, 2, new float[,] { { 0.5f } });
            Assert.AreEqual(0.5f, data.GetHeights(1, 2, 1, 1)[0, 0], 1e-4f);
            Assert.Throws<NullReferenceException>(() => data.SetHeightsDelayLOD(0, 0, null));
        }

        [Test]
        public void ResolutionSizeAndScaleFollowEachOther()
        {
            TerrainData data = MakeData();
            data.heightmapResolution = 100;
            Assert.AreEqual(129, data.heightmapResolution, "adjusted to 2^n + 1");
            Assert.AreEqual(129, data.heightmapWidth);
            Assert.AreEqual(129, data.heightmapHeight);
            data.size = new Vector3(256, 30, 512);
            Assert.AreEqual(new Vector3(256, 30, 512), data.size);
            Assert.AreEqual(new Vector3(2, 30, 4), data.heightmapScale);
            Assert.AreEqual(129, data.GetHeights(0, 0, 129, 129).GetLength(1));
        }

        [Test]
        public void SlopesAndNormalsFollowTheHeights()
        {
            TerrainData data = MakeData();
            data.size = new Vector3(32, 32, 32);
            Assert.AreEqual(0f, data.GetSteepness(0.5f, 0.5f), 1e-3f);
            Assert.AreEqual(new Vector3(0, 1, 0), data.GetInterpolatedNormal(0.5f, 0.5f));
            // A ramp rising one unit per unit along x: 45 degrees, normal (-1, 1, 0) / sqrt 2.
            float[,] ramp = new float[33, 33];
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x)
                    ramp[y, x] = x / 32f;
            data.SetHeights(0, 0, ramp);
            Assert.AreEqual(45f, data.GetSteepness(0.5f, 0.5f), 0.5f);
            Vector3 n = data.GetInterpolatedNormal(0.5f, 0.5f);
            Assert.AreEqual(-0.7071f, n.x, 1e-2f);
            Assert.AreEqual(0.7071f, n.y, 1e-2f);
            Assert.AreEqual(0f, n.z, 1e-3f);
            Assert.AreEqual(16f, data.GetInterpolatedHeight(0.5f, 0.25f), 1e-2f);
        }

        [Test]
        public void WavingGrassSettingsAreStoredAsGiven()
        {
            TerrainData data = MakeData();
            Assert.AreEqual(new Color(0.7f, 0.6f, 0.5f, 0f), data.wavingGrassTint);
            data.wavingGrassStrength = -2f;
            data.wavingGrassAmount = 7.5f;
            data.wavingGrassSpeed = 0f;
            data.wavingGrassTint = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            Assert.AreEqual(-2f, data.wavingGrassStrength);
            Assert.AreEqual(7.5f, data.wavingGrassAmount);
            Assert.AreEqual(0f, data.wavingGrassSpeed);
            Assert.AreEqual(new Color(0.1f, 0.2f, 0.3f, 0.4f), data.wavingGrassTint);
        }

        [Test]
        public void ThePhysicMaterialIsKeptByReference()
        {
            TerrainData data = MakeData();
            Assert.IsNull(data.physicMaterial);
            PhysicMaterial material = new PhysicMaterial();
            m_Made.Add(material);
            data.physicMaterial = material;
            Assert.AreEqual(material, data.physicMaterial);
            data.physicMaterial = null;
            Assert.IsNull(data.physicMaterial);
        }

        [Test]
        public void ZeroDetailResolutionAnswersNoLayersAndLogsTwice()
        {
            TerrainData data = MakeData();
            Assert.AreEqual(0, data.detailResolution);
            LifecycleCalls.StartLogCapture();
            int[] layers = data.GetSupportedLayers(0, 0, 16, 16);
            Assert.AreEqual(0, layers.Length);
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("Terrain has zero detail resolution", -1));
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void DetailResolutionSetsTheCellsAndPatches()
        {
            TerrainData data = MakeData();
            data.SetDetailResolution(64, 16);
            Assert.AreEqual(64, data.detailResolution);
            Assert.AreEqual(64, data.detailWidth);
            Assert.AreEqual(64, data.detailHeight);
            Assert.AreEqual(16, data.detailResolutionPerPatch);
            // No prototype: every layer reads zeros and none is present.
            int[,] counts = data.GetDetailLayer(10, 20, 5, 3, 0);
            Assert.AreEqual(3, counts.GetLength(0));
            Assert.AreEqual(5, counts.GetLength(1));
            foreach (int c in counts)
                Assert.AreEqual(0, c);
            Assert.AreEqual(0, data.GetSupportedLayers(0, 0, 64, 64).Length);
            Assert.AreEqual(0, data.GetDetailLayer(64, 64, 0, 0, 3).Length);
        }

        // Regions of GetDetailLayer beyond a 64-cell detail map or with a negative size.
        [TestCase(-1, 0, 1, 1)]
        [TestCase(0, -1, 1, 1)]
        [TestCase(0, 0, -1, 1)]
        [TestCase(0, 0, 1, -1)]
        [TestCase(60, 0, 5, 1)]
        [TestCase(0, 0, 65, 65)]
        [TestCase(0, 0, 1 << 20, 1 << 20)]
        public void GetDetailLayerRefusesRegionsOutsideTheMap(int x, int y, int width, int height)
        {
            TerrainData data = MakeData();
            data.SetDetailResolution(64, 16);
            ArgumentException e = Assert.Throws<ArgumentException>(() => data.GetDetailLayer(x, y, width, height, 0));
            Assert.AreEqual("Invalid argument for GetDetailLayer", e.Message);
        }

        [TestCase(0, 0, 1, 1, 1, true)]
        [TestCase(63, 63, 1, 1, 1, true)]
        [TestCase(60, 0, 5, 1, 5, false)]
        [TestCase(0, 64, 1, 1, 1, false)]
        [TestCase(-1, 0, 1, 1, 1, false)]
        [TestCase(0, 0, 4, 4, 15, false)]
        public void SetDetailLayerChecksTheBlock(int x, int y, int width, int height, int arrayLength, bool fits)
        {
            TerrainData data = MakeData();
            data.SetDetailResolution(64, 16);
            int[,] counts = new int[1, arrayLength];
            if (fits)
            {
                // No prototype 0: the database refuses the layer with its own error and writes nothing.
                LifecycleCalls.StartLogCapture();
                data.SetDetailLayer(x, y, 0, new int[height, width]);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Detail index out of bounds", -1));
                LifecycleCalls.StartLogCapture();
                return;
            }
            ArgumentException e = Assert.Throws<ArgumentException>(
                () => CallPrivate(data, "Internal_SetDetailLayer", x, y, width, height, 0, counts));
            Assert.AreEqual("Invalid argument for SetDetailLayer", e.Message);
            if (arrayLength == width * height)
                Assert.Throws<ArgumentException>(() => data.SetDetailLayer(x, y, 0, new int[height, width]));
            Assert.Throws<NullReferenceException>(() => data.SetDetailLayer(0, 0, 0, null));
        }

        [Test]
        public void AlphamapShapesAndChecks()
        {
            TerrainData data = MakeData();
            int layers = data.alphamapLayers;
            float[,,] none = data.GetAlphamaps(0, 0, 0, 0);
            Assert.AreEqual(0, none.GetLength(0));
            Assert.AreEqual(0, none.GetLength(1));
            Assert.AreEqual(layers, none.GetLength(2));
            float[,,] block = data.GetAlphamaps(2, 3, 4, 5);
            Assert.AreEqual(5, block.GetLength(0));
            Assert.AreEqual(4, block.GetLength(1));
            Assert.AreEqual(layers, block.GetLength(2));

            int resolution = data.alphamapResolution;
            Assert.AreEqual(resolution, data.alphamapWidth);
            Assert.AreEqual(resolution, data.alphamapHeight);
            foreach (int[] region in new[] { new[] { -1, 0, 1, 1 }, new[] { 0, -1, 1, 1 }, new[] { 0, 0, -1, 1 },
                                             new[] { 0, 0, 1, -1 }, new[] { resolution, 0, 1, 1 },
                                             new[] { 0, 0, resolution + 1, 1 }, new[] { 1, 1, int.MaxValue, int.MaxValue } })
            {
                ArgumentException e = Assert.Throws<ArgumentException>(
                    () => data.GetAlphamaps(region[0], region[1], region[2], region[3]), string.Join(",", region));
                Assert.AreEqual("Invalid argument for GetAlphaMaps", e.Message);
            }

            // One layer more than the data has: the class library's base exception naming the count.
            Exception wrong = Assert.Throws<Exception>(() => data.SetAlphamaps(0, 0, new float[1, 1, layers + 1]));
            StringAssert.Contains(layers.ToString(), wrong.Message);
            ArgumentException outside = Assert.Throws<ArgumentException>(
                () => CallPrivate(data, "Internal_SetAlphamaps", resolution, 0, 1, 1, new float[1, 1, layers]));
            Assert.AreEqual("Invalid argument for SetAlphamaps", outside.Message);
        }

        [Test]
        public void ResolutionsAndTexturesOfTheSplatDatabase()
        {
            TerrainData data = MakeData();
            data.alphamapResolution = 64;
            Assert.AreEqual(64, data.alphamapResolution);
            data.baseMapResolution = 128;
            Assert.AreEqual(128, data.baseMapResolution);
            Texture2D[] maps = data.alphamapTextures;
            Assert.AreEqual(data.alphamapTextureCount, maps.Length);
            MethodInfo get = typeof(TerrainData).GetMethod("GetAlphamapTexture", BindingFlags.NonPublic | BindingFlags.Instance);
            Assert.IsNull(get.Invoke(data, new object[] { 99 }));
            Assert.IsNull(get.Invoke(data, new object[] { -1 }));
            data.SetBasemapDirty(true);
            data.RecalculateBasemapIfDirty();
            Assert.IsFalse(data.HasTreeInstances());
            data.RecalculateTreePositions();
            data.RefreshPrototypes();
        }

        [Test]
        public void TreeInstancesWithoutPrototypes()
        {
            TerrainData data = MakeData();
            Assert.AreEqual(0, data.treeInstances.Length);
            Assert.IsFalse(data.HasTreeInstances());
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => data.treeInstances = null);
            Assert.AreEqual("(null)", e.Message);

            // Records of prototypes that do not exist are removed, each index reported once.
            var tree = new TreeInstance();
            tree.position = new Vector3(2f, -1f, 0.5f);
            tree.prototypeIndex = 3;
            var other = tree;
            other.prototypeIndex = -7;
            LifecycleCalls.StartLogCapture();
            data.treeInstances = new[] { tree, tree, other };
            Assert.AreEqual(0, data.treeInstances.Length);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("invalid prototype index 3", -1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("invalid prototype index -7", -1));

            tree.prototypeIndex = -1;
            Assert.IsFalse(data.AddTree(ref tree));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Cannot add tree instance: invalid prototype index -1", -1));
            Assert.IsFalse(data.HasTreeInstances());
            Assert.AreEqual(0, data.RemoveTrees(new Vector2(0.5f, 0.5f), 1f, -1));
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void TheRecordsColoursConvertThroughColor32()
        {
            var tree = new TreeInstance();
            tree.color = new Color(1f, 0.5f, 0f, 1f);
            tree.lightmapColor = new Color(0.25f, 1f, 1f, 0f);
            Assert.AreEqual((Color)new Color32(255, 127, 0, 255), tree.color);
            Assert.AreEqual((Color)new Color32(63, 255, 255, 0), tree.lightmapColor);
            tree.prototypeIndex = 9;
            tree.temporaryDistance = 4.5f;
            Assert.AreEqual(9, tree.prototypeIndex);
            Assert.AreEqual(4.5f, tree.temporaryDistance);
        }

        [Test]
        public void NewRecordsHaveTheirDefaults()
        {
            var splat = new SplatPrototype();
            Assert.AreEqual(new Vector2(15, 15), splat.tileSize);
            Assert.AreEqual(Vector2.zero, splat.tileOffset);
            var detail = new DetailPrototype();
            Assert.AreEqual(DetailRenderMode.Grass, detail.renderMode);
            Assert.AreEqual(0.1f, detail.noiseSpread);
            Assert.AreEqual(0.1f, detail.bendFactor);
            Assert.IsFalse(detail.usePrototypeMesh);
            detail.usePrototypeMesh = true;
            Assert.IsTrue(detail.usePrototypeMesh);
            Assert.IsNull(new TreePrototype().prefab);
        }

        private SplatPrototype MakeSplat(float tile)
        {
            var texture = new Texture2D(4, 4);
            m_Made.Add(texture);
            var splat = new SplatPrototype();
            splat.texture = texture;
            splat.tileSize = new Vector2(tile, tile * 2);
            splat.tileOffset = new Vector2(1, -1);
            return splat;
        }

        [Test]
        public void SplatPrototypesRoundTripAndSizeTheAlphamaps()
        {
            TerrainData data = MakeData();
            data.alphamapResolution = 16;
            SplatPrototype[] five = { MakeSplat(1), MakeSplat(2), MakeSplat(3), MakeSplat(4), MakeSplat(5) };
            data.splatPrototypes = five;
            Assert.AreEqual(5, data.alphamapLayers);
            Assert.AreEqual(2, data.alphamapTextures.Length, "four layers per alpha map");
            SplatPrototype[] back = data.splatPrototypes;
            Assert.AreEqual(5, back.Length);
            for (int i = 0; i < 5; ++i)
            {
                Assert.AreNotSame(five[i], back[i], "a copy");
                Assert.AreEqual(five[i].texture, back[i].texture);
                Assert.IsNull(back[i].normalMap);
                Assert.AreEqual(five[i].tileSize, back[i].tileSize);
                Assert.AreEqual(new Vector2(1, -1), back[i].tileOffset);
            }

            // An element that is null: "(null)" and the list as it was.
            NullReferenceException e = Assert.Throws<NullReferenceException>(
                () => data.splatPrototypes = new[] { MakeSplat(9), null });
            Assert.AreEqual("(null)", e.Message);
            Assert.AreEqual(5, data.splatPrototypes.Length);
            Assert.AreEqual(new Vector2(1, 2), data.splatPrototypes[0].tileSize);

            // Alpha maps over the five layers: a painted block reads back, [y, x, layer].
            float[,,] block = new float[2, 3, 5];
            block[1, 2, 4] = 1f;
            block[0, 0, 0] = 1f;
            data.SetAlphamaps(4, 6, block);
            float[,,] read = data.GetAlphamaps(4, 6, 3, 2);
            Assert.AreEqual(5, read.GetLength(2));
            Assert.AreEqual(1f, read[1, 2, 4], 1f / 255);
            Assert.AreEqual(0f, read[1, 2, 0], 1f / 255);
            Assert.AreEqual(1f, read[0, 0, 0], 1f / 255);
            // More pixels than the array holds: refused before anything is read from it.
            ArgumentException shortArray = Assert.Throws<ArgumentException>(
                () => CallPrivate(data, "Internal_SetAlphamaps", 0, 0, 3, 3, new float[2, 3, 5]));
            Assert.AreEqual("Invalid argument for SetAlphamaps", shortArray.Message);
            Exception layers = Assert.Throws<Exception>(() => data.SetAlphamaps(0, 0, new float[1, 1, 6]));
            StringAssert.Contains("5", layers.Message);

            data.splatPrototypes = null;
            Assert.AreEqual(0, data.splatPrototypes.Length);
            Assert.AreEqual(0, data.alphamapLayers);
        }

        [Test]
        public void DetailPrototypesRoundTripAndRefuseNullElements()
        {
            TerrainData data = MakeData();
            data.SetDetailResolution(32, 8);
            var grass = new DetailPrototype();
            var texture = new Texture2D(2, 2);
            m_Made.Add(texture);
            grass.prototypeTexture = texture;
            grass.healthyColor = new Color(0.1f, 0.2f, 0.3f, 1f);
            grass.minWidth = 0.5f;
            grass.maxHeight = 3f;
            grass.renderMode = DetailRenderMode.GrassBillboard;
            data.detailPrototypes = new[] { grass };
            DetailPrototype[] back = data.detailPrototypes;
            Assert.AreEqual(1, back.Length);
            Assert.AreEqual(texture, back[0].prototypeTexture);
            Assert.IsNull(back[0].prototype);
            Assert.AreEqual(new Color(0.1f, 0.2f, 0.3f, 1f), back[0].healthyColor);
            Assert.AreEqual(0.5f, back[0].minWidth);
            Assert.AreEqual(3f, back[0].maxHeight);
            Assert.AreEqual(0.1f, back[0].noiseSpread);
            Assert.AreEqual(DetailRenderMode.GrassBillboard, back[0].renderMode);

            // With a prototype the layer can be painted: the counts read back and the layer is present.
            data.SetDetailLayer(2, 3, 0, new int[,] { { 4, 0, 7 } });
            int[,] counts = data.GetDetailLayer(2, 3, 3, 1, 0);
            Assert.AreEqual(4, counts[0, 0]);
            Assert.AreEqual(7, counts[0, 2]);
            CollectionAssert.AreEqual(new[] { 0 }, data.GetSupportedLayers(0, 0, 32, 32));

            NullReferenceException e = Assert.Throws<NullReferenceException>(
                () => data.detailPrototypes = new DetailPrototype[] { null });
            Assert.AreEqual("(null)", e.Message);
            Assert.AreEqual(1, data.detailPrototypes.Length);
        }

        [Test]
        public void ADetailPrototypeOfAComponentHandleKeepsNoPrototype()
        {
            TerrainData data = MakeData();
            GameObject go = new GameObject("Not a prefab");
            m_Made.Add(go);
            var detail = new DetailPrototype();
            detail.prototype = ToGameObject(go.transform);
            detail.usePrototypeMesh = true;
            data.detailPrototypes = new[] { detail };
            Assert.IsNull(data.detailPrototypes[0].prototype);
            // The refresh leaves the layer in the list, without a prototype and drawing nothing.
            data.RefreshPrototypes();
            Assert.AreEqual(1, data.detailPrototypes.Length);
            Assert.IsNull(data.detailPrototypes[0].prototype);
            Assert.IsTrue(data.detailPrototypes[0].usePrototypeMesh);

            detail.prototype = go;
            data.detailPrototypes = new[] { detail };
            Assert.AreEqual(go, data.detailPrototypes[0].prototype);
        }

        private TerrainData MakePlantedData(out GameObject prefab)
        {
            TerrainData data = MakeData();
            data.size = new Vector3(32, 10, 32);
            prefab = new GameObject("Tree prefab");
            m_Made.Add(prefab);
            var prototype = new TreePrototype();
            prototype.prefab = prefab;
            prototype.bendFactor = 0.25f;
            LifecycleCalls.StartLogCapture();
            data.treePrototypes = new[] { prototype };
            return data;
        }

        [Test]
        public void TreePrototypesAndInstancesRoundTrip()
        {
            GameObject prefab;
            TerrainData data = MakePlantedData(out prefab);
            TreePrototype[] back = data.treePrototypes;
            Assert.AreEqual(1, back.Length);
            Assert.AreEqual(prefab, back[0].prefab);
            Assert.AreEqual(0.25f, back[0].bendFactor);

            var tree = new TreeInstance();
            tree.position = new Vector3(0.25f, 0.9f, 0.75f);
            tree.widthScale = 1.5f;
            tree.heightScale = 2f;
            tree.color = Color.white;
            tree.lightmapColor = new Color32(1, 2, 3, 4);
            tree.prototypeIndex = 0;
            tree.temporaryDistance = 12f;
            Assert.IsTrue(data.AddTree(ref tree));
            Assert.IsTrue(data.HasTreeInstances());
            TreeInstance[] planted = data.treeInstances;
            Assert.AreEqual(1, planted.Length);
            Assert.AreEqual(0f, planted[0].position.y, "seated on the flat ground");
            Assert.AreEqual(0.25f, planted[0].position.x);

            // Raw records: every byte a script writes comes back.
            tree.position = new Vector3(0.5f, 0.5f, 0.5f);
            data.treeInstances = new[] { tree, tree };
            planted = data.treeInstances;
            Assert.AreEqual(2, planted.Length);
            Assert.AreEqual(tree, planted[1]);

            // SetHeights re-seats the trees; the delayed form leaves them standing where they were.
            float[,] raised = new float[33, 33];
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x)
                    raised[y, x] = 0.5f;
            data.SetHeights(0, 0, raised);
            Assert.AreEqual(0.5f, data.treeInstances[0].position.y, 1e-3f);
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x)
                    raised[y, x] = 0.8f;
            data.SetHeightsDelayLOD(0, 0, raised);
            Assert.AreEqual(0.5f, data.treeInstances[0].position.y, 1e-3f);

            Assert.AreEqual(2, data.RemoveTrees(new Vector2(0.5f, 0.5f), 0.1f, 0));
            Assert.IsFalse(data.HasTreeInstances());

            NullReferenceException e = Assert.Throws<NullReferenceException>(
                () => data.treePrototypes = new TreePrototype[] { null });
            Assert.AreEqual("(null)", e.Message);
            Assert.AreEqual(1, data.treePrototypes.Length);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void RemoveTreesOnADestroyedDataRaisesAnEmptyNullReference()
        {
            TerrainData data = MakeData();
            Object.DestroyImmediate(data);
            NullReferenceException e = Assert.Throws<NullReferenceException>(
                () => data.RemoveTrees(new Vector2(0.5f, 0.5f), 1f, -1));
            Assert.AreEqual("", e.Message);
        }

        // One call per part of the data through a handle that is no live terrain data; GetHeights
        // tests its signs before the handle.
        private static void ExpectEveryCallRaises(TerrainData data, bool emptyMessage, string what)
        {
            var calls = new TestDelegate[]
            {
                () => { var v = data.heightmapWidth; }, () => data.heightmapResolution = 65,
                () => { var v = data.size; }, () => data.size = Vector3.one,
                () => data.GetHeights(0, 0, 1, 1), () => data.SetHeightsDelayLOD(0, 0, new float[1, 1]),
                () => data.GetSteepness(0, 0), () => data.GetInterpolatedNormal(0, 0),
                () => { var v = data.wavingGrassTint; }, () => data.wavingGrassSpeed = 1,
                () => { var v = data.physicMaterial; }, () => data.physicMaterial = null,
                () => data.SetDetailResolution(16, 8), () => data.GetDetailLayer(0, 0, 1, 1, 0),
                () => data.GetSupportedLayers(0, 0, 1, 1), () => data.SetDetailLayer(0, 0, 0, new int[1, 1]),
                () => { var v = data.alphamapLayers; }, () => data.GetAlphamaps(0, 0, 1, 1),
                () => data.alphamapResolution = 16, () => { var v = data.alphamapTextures; },
                () => data.HasTreeInstances(), () => data.RefreshPrototypes(),
                () => { var v = data.treeInstances; }, () => data.treeInstances = new TreeInstance[0],
                () => data.RemoveTrees(Vector2.zero, 1, -1),
                () => { var t = new TreeInstance(); data.AddTree(ref t); },
                () => { var v = data.splatPrototypes; }, () => data.splatPrototypes = null,
                () => { var v = data.detailPrototypes; }, () => data.detailPrototypes = null,
                () => { var v = data.treePrototypes; }, () => data.treePrototypes = null,
            };
            for (int i = 0; i < calls.Length; ++i)
            {
                NullReferenceException e = Assert.Throws<NullReferenceException>(calls[i], what + ": call " + i);
                if (emptyMessage)
                    Assert.AreEqual("", e.Message, what + ": call " + i);
            }
        }

        [Test]
        public void AHandleThatIsNoLiveTerrainDataRaises()
        {
            TerrainData gone = MakeData();
            Object.DestroyImmediate(gone);
            ExpectEveryCallRaises(gone, true, "destroyed");
            GameObject other = new GameObject("Other");
            m_Made.Add(other);
            ExpectEveryCallRaises(ToTerrainData(other.transform), true, "a transform");
            ExpectEveryCallRaises(null, false, "null");
            // The sign test comes first: a negative base is refused before the handle is looked at.
            Assert.Throws<ArgumentException>(() => gone.GetHeights(-1, 0, 1, 1));
            Assert.Throws<ArgumentException>(() => gone.GetAlphamaps(0, -1, 1, 1));
        }

        // Two views of one reference: a handle of another class typed as terrain data.
        [StructLayout(LayoutKind.Explicit)]
        private struct HandlePun
        {
            [FieldOffset(0)] public Object other;
            [FieldOffset(0)] public TerrainData data;
        }

        [StructLayout(LayoutKind.Explicit)]
        private struct GameObjectPun
        {
            [FieldOffset(0)] public Object other;
            [FieldOffset(0)] public GameObject go;
        }

        private static GameObject ToGameObject(Object other)
        {
            var pun = new GameObjectPun();
            pun.other = other;
            return pun.go;
        }

        private static TerrainData ToTerrainData(Object other)
        {
            var pun = new HandlePun();
            pun.other = other;
            return pun.data;
        }
    }
}
