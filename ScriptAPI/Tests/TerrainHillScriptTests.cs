using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The terrain test bundle's terrain data (the round hill, the rolling ground and the meadow with
    // its grass layer) loaded from the built file and read and edited from script: the heights and
    // counts against the payloads the bundle was built from, interpolated heights against the
    // independent oracle, and an edit of the loaded hill that reads back.
    [TestFixture]
    public class TerrainHillScriptTests
    {
        private static string Folder
        {
            get
            {
                string folder = Environment.GetEnvironmentVariable("VOREL_TERRAIN_TEST_DATA");
                Assert.IsNotNull(folder, "VOREL_TERRAIN_TEST_DATA names the terrain test data");
                return folder;
            }
        }

        private static TerrainData Load(int localID)
        {
            string path = Path.Combine(Folder, "terrain/Data/sharedassets0.assets");
            Assert.IsTrue(File.Exists(path), path);
            TerrainData data = TerrainCalls.LoadTerrainData(path, localID);
            Assert.IsNotNull(data, "terrain data " + localID + " of " + path);
            return data;
        }

        private static byte[] Payload(string name)
        {
            return File.ReadAllBytes(Path.Combine(Folder, "source/Payloads/" + name));
        }

        // Each stored sample is the payload's 16-bit value scaled to 0..32766 and rounded, so the
        // script's normalized height is within one sample of value / 65535, at [y, x] as in the file.
        [TestCase(1, "hills-257.r16", 256f, 20f, 256f)]
        [TestCase(2, "rolling-257.r16", 512f, 60f, 384f)]
        public void TheBundlesHeightsReadAsTheirPayload(int localID, string payload, float sizeX, float sizeY, float sizeZ)
        {
            TerrainData data = Load(localID);
            Assert.AreEqual(257, data.heightmapWidth);
            Assert.AreEqual(257, data.heightmapHeight);
            Assert.AreEqual(new Vector3(sizeX, sizeY, sizeZ), data.size);
            byte[] raw = Payload(payload);
            Assert.AreEqual(257 * 257 * 2, raw.Length);
            float[,] heights = data.GetHeights(0, 0, 257, 257);
            for (int y = 0; y < 257; y++)
                for (int x = 0; x < 257; x++)
                {
                    float expected = (raw[2 * (y * 257 + x)] | raw[2 * (y * 257 + x) + 1] << 8) / 65535f;
                    if (Math.Abs(heights[y, x] - expected) > 1.5f / 32766f)
                        Assert.Fail("sample [{0}, {1}] reads {2}, the payload {3}", y, x, heights[y, x], expected);
                }
            // A single-sample block reads the same as the whole map's element.
            Assert.AreEqual(heights[200, 17], data.GetHeights(17, 200, 1, 1)[0, 0]);
            Assert.AreEqual(heights[200, 17] * sizeY, data.GetHeight(17, 200), 1e-3f);
        }

        // "height <x> <y> <h>": the interpolated world height at normalized (x, y).
        [Test]
        public void TheHillsInterpolatedHeightsMatchTheOracle()
        {
            TerrainData data = Load(1);
            int points = 0;
            foreach (string line in File.ReadAllLines(Path.Combine(Folder, "hills-oracle.txt")))
            {
                string[] parts = line.Split(' ');
                if (parts[0] != "height")
                    continue;
                float x = float.Parse(parts[1], CultureInfo.InvariantCulture);
                float y = float.Parse(parts[2], CultureInfo.InvariantCulture);
                float h = float.Parse(parts[3], CultureInfo.InvariantCulture);
                Assert.AreEqual(h, data.GetInterpolatedHeight(x, y), 2e-3f, "at ({0}, {1})", x, y);
                ++points;
            }
            Assert.AreEqual(5, points);
            // The top is flat and points up; the flank half way out slopes.
            Assert.Less(data.GetSteepness(0.5f, 0.5f), 1f);
            Assert.Greater(data.GetInterpolatedNormal(0.5f, 0.5f).y, 0.999f);
            Assert.Greater(data.GetSteepness(0.7f, 0.5f), 5f);
        }

        // An asymmetric block written into the loaded hill reads back at [y, x] and moves the
        // interpolated height; writing the old block back restores every sample.
        [Test]
        public void AnEditOfTheLoadedHillReadsBackAndIsUndone()
        {
            TerrainData data = Load(1);
            float[,] before = data.GetHeights(200, 10, 5, 3);
            float[,] block = new float[3, 5];
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 5; x++)
                    block[y, x] = 0.1f * (y + 1) + 0.01f * x;
            try
            {
                data.SetHeights(200, 10, block);
                float[,] back = data.GetHeights(200, 10, 5, 3);
                for (int y = 0; y < 3; y++)
                    for (int x = 0; x < 5; x++)
                        Assert.AreEqual(block[y, x], back[y, x], 1f / 32766f, "[{0}, {1}]", y, x);
                Assert.AreEqual(0.3f + 0.04f, data.GetHeights(204, 12, 1, 1)[0, 0], 1f / 32766f);
                Assert.AreEqual((0.3f + 0.04f) * 20f, data.GetInterpolatedHeight(204f / 256f, 12f / 256f), 1e-3f);
            }
            finally
            {
                data.SetHeights(200, 10, before);
            }
            float[,] restored = data.GetHeights(200, 10, 5, 3);
            for (int y = 0; y < 3; y++)
                for (int x = 0; x < 5; x++)
                    Assert.AreEqual(before[y, x], restored[y, x]);
        }

        // The meadow's grass layer (prototype 0) reads as the payload's counts, [y, x]; the hill has
        // no detail map and answers no layers.
        [Test]
        public void TheMeadowsGrassReadsAsItsPayload()
        {
            TerrainData meadow = Load(3);
            Assert.AreEqual(256, meadow.detailResolution);
            CollectionAssert.AreEqual(new[] { 0 }, meadow.GetSupportedLayers(0, 0, 256, 256));
            byte[] raw = Payload("grass-256.r8");
            Assert.AreEqual(256 * 256, raw.Length);
            int[,] counts = meadow.GetDetailLayer(0, 0, 256, 256, 0);
            int differing = 0;
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 256; x++)
                    if (counts[y, x] != raw[y * 256 + x])
                        ++differing;
            Assert.AreEqual(0, differing);
            Assert.Greater(Array.IndexOf(raw, (byte)3), -1, "the payload has grass");

            TerrainData hill = Load(1);
            Assert.AreEqual(0, hill.detailResolution);
            LifecycleCalls.StartLogCapture();
            Assert.AreEqual(0, hill.GetSupportedLayers(0, 0, 16, 16).Length);
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("Terrain has zero detail resolution", -1));
            LifecycleCalls.StartLogCapture();
            Assert.Throws<ArgumentException>(() => hill.GetDetailLayer(0, 0, 1, 1, 0));
        }
    }
}
