using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Light probes, the lightmap settings and the light probe group through the script API.
    // Probe fixture: two cells sharing the face P1 P2 P3, cell 0 with P0 at the origin and cell 1
    // with P4 at (4, 4, 4); every coefficient is a linear function of the probe's position, so the
    // interpolation inside a cell must give that function at the point.
    [TestFixture]
    public class LightDataTests
    {
        private static readonly Vector3[] kPositions =
        {
            new Vector3(0, 0, 0), new Vector3(4, 0, 0), new Vector3(0, 4, 0), new Vector3(0, 0, 4), new Vector3(4, 4, 4)
        };

        // Cell 0 (P0 P1 P2 P3): across the face opposite P0 lies cell 1. Cell 1 (P1 P2 P3 P4):
        // across the face opposite P4 lies cell 0. Other faces are the hull (the cell itself).
        private static readonly int[] kCells = { 0, 1, 2, 3, 1, 0, 0, 0, 1, 2, 3, 4, 1, 1, 1, 0 };

        private static float Model(int k, Vector3 p)
        {
            return 0.5f * k + (k % 3 + 1) * p.x - 0.25f * p.y + 0.1f * k * p.z;
        }

        private static float[] ModelCoefficients(Vector3[] positions)
        {
            var coefficients = new float[positions.Length * 27];
            for (int i = 0; i < positions.Length; i++)
                for (int k = 0; k < 27; k++)
                    coefficients[27 * i + k] = Model(k, positions[i]);
            return coefficients;
        }

        private LightProbes m_Probes;
        private LightProbes m_Empty;
        private LightmapData[] m_SavedLightmaps;
        private LightmapsMode m_SavedMode;
        private LightProbes m_SavedProbes;

        [SetUp]
        public void MakeProbes()
        {
            m_Probes = SceneRendererCalls.NewLightProbes(kPositions, ModelCoefficients(kPositions), kCells);
            Assert.IsNotNull(m_Probes, "the fixture's cells are accepted");
            m_Empty = SceneRendererCalls.NewLightProbes(new Vector3[0], new float[0], new int[0]);
            m_SavedLightmaps = LightmapSettings.lightmaps;
            m_SavedMode = LightmapSettings.lightmapsMode;
            m_SavedProbes = LightmapSettings.lightProbes;
        }

        [TearDown]
        public void DestroyProbes()
        {
            LightmapSettings.lightmaps = m_SavedLightmaps;
            LightmapSettings.lightmapsMode = m_SavedMode;
            LightmapSettings.lightProbes = m_SavedProbes;
            Object.DestroyImmediate(m_Probes, true);
            Object.DestroyImmediate(m_Empty, true);
        }

        [TestCase(26)]
        [TestCase(28)]
        [TestCase(0)]
        public void InterpolationNeedsTwentySevenCoefficients(int length)
        {
            var e = Assert.Throws<ArgumentException>(() => m_Probes.GetInterpolatedLightProbe(Vector3.one, null, new float[length]));
            Assert.AreEqual("Coefficients array must have 9*3 elements", e.Message);
            Assert.Throws<ArgumentException>(() => m_Probes.GetInterpolatedLightProbe(Vector3.one, null, null));
        }

        [Test]
        public void WithoutProbesTheCoefficientsAreZeroed()
        {
            var coefficients = new float[27];
            for (int k = 0; k < 27; k++)
                coefficients[k] = 7;
            m_Empty.GetInterpolatedLightProbe(new Vector3(1, 1, 1), null, coefficients);
            Assert.AreEqual(new float[27], coefficients);
            Assert.AreEqual(0, m_Empty.count);
            Assert.AreEqual(0, m_Empty.cellCount);
            Assert.AreEqual(0, m_Empty.positions.Length);
            Assert.AreEqual(0, m_Empty.coefficients.Length);
        }

        [TestCase(0.5f, 1.0f, 1.5f, 0)]
        [TestCase(2.0f, 2.0f, 2.0f, 1)]
        [TestCase(3.0f, 2.0f, 2.5f, 1)]
        [TestCase(0.2f, 0.2f, 0.2f, 0)]
        public void InterpolationInsideACellGivesTheLinearModelAndRemembersTheCell(float x, float y, float z, int cell)
        {
            var go = new GameObject("Lit", typeof(MeshRenderer));
            Renderer renderer = go.GetComponent<MeshRenderer>();
            SceneRendererCalls.SetLightProbeCell(renderer, 1 - cell);
            var point = new Vector3(x, y, z);
            var coefficients = new float[27];
            m_Probes.GetInterpolatedLightProbe(point, renderer, coefficients);
            for (int k = 0; k < 27; k++)
                Assert.AreEqual(Model(k, point), coefficients[k], 1e-4f, "coefficient " + k);
            Assert.AreEqual(cell, SceneRendererCalls.LightProbeCell(renderer), "the cell found is stored in the renderer");

            var withoutRenderer = new float[27];
            m_Probes.GetInterpolatedLightProbe(point, null, withoutRenderer);
            Assert.AreEqual(coefficients, withoutRenderer);
            Object.DestroyImmediate(go);
        }

        [Test]
        public void PositionsCountsAndCoefficients()
        {
            Assert.AreEqual(kPositions, m_Probes.positions);
            Assert.AreEqual(5, m_Probes.count);
            Assert.AreEqual(2, m_Probes.cellCount);
            Assert.AreEqual(ModelCoefficients(kPositions), m_Probes.coefficients);

            foreach (int length in new[] { 0, 5 * 27 - 1, 5 * 27 + 1, 27 })
            {
                var e = Assert.Throws<ArgumentException>(() => m_Probes.coefficients = new float[length]);
                Assert.AreEqual("Coefficients array must have probeCount*9*3 elements", e.Message);
            }
            Assert.Throws<ArgumentException>(() => m_Probes.coefficients = null);
            Assert.AreEqual(ModelCoefficients(kPositions), m_Probes.coefficients, "a refused set changes nothing");

            var replaced = new float[5 * 27];
            for (int i = 0; i < replaced.Length; i++)
                replaced[i] = i * 0.5f;
            m_Probes.coefficients = replaced;
            Assert.AreEqual(replaced, m_Probes.coefficients);
            var at = new float[27];
            m_Probes.GetInterpolatedLightProbe(new Vector3(0, 0, 0), null, at);
            Assert.AreEqual(0.0f, at[0], 1e-5f, "the new coefficients are interpolated");
            Assert.AreEqual(13.0f, at[26], 1e-4f);

            m_Empty.coefficients = new float[0];
            Assert.AreEqual(0, m_Empty.coefficients.Length, "no probes take no coefficients");
        }

        [Test]
        public void ADeadProbeAssetRaises()
        {
            LightProbes gone = SceneRendererCalls.NewLightProbes(new Vector3[0], new float[0], new int[0]);
            Object.DestroyImmediate(gone, true);
            Assert.Throws<NullReferenceException>(() => { int unused = gone.count; });
            Assert.Throws<NullReferenceException>(() => gone.GetInterpolatedLightProbe(Vector3.zero, null, new float[27]));
        }

        [Test]
        public void LightmapsReadBackAsNewObjectsWithTheSameTextures()
        {
            Texture2D far = ApplicationCalls.NewTestTexture(), near = ApplicationCalls.NewTestTexture();
            var first = new LightmapData { lightmapFar = far, lightmapNear = null };
            var second = new LightmapData { lightmap = null, lightmapNear = near };
            Assert.AreSame(far, first.lightmap, "the alias is the first texture");
            LightmapSettings.lightmaps = new[] { first, second };
            LightmapData[] read = LightmapSettings.lightmaps;
            Assert.AreEqual(2, read.Length);
            Assert.AreNotSame(first, read[0]);
            Assert.AreSame(far, read[0].lightmapFar);
            Assert.IsNull(read[0].lightmapNear);
            Assert.IsNull(read[1].lightmapFar);
            Assert.AreSame(near, read[1].lightmapNear);
            Assert.AreNotSame(read[0], LightmapSettings.lightmaps[0], "every read makes new objects");

            var e = Assert.Throws<NullReferenceException>(() => LightmapSettings.lightmaps = new[] { second, null });
            Assert.AreEqual("(null)", e.Message);
            Assert.AreEqual(2, LightmapSettings.lightmaps.Length, "a refused list changes nothing");

            Object.DestroyImmediate(near, true);
            Assert.IsNull(LightmapSettings.lightmaps[1].lightmapNear, "a texture that is gone reads as null");
            LightmapSettings.lightmaps = null;
            Assert.AreEqual(0, LightmapSettings.lightmaps.Length);
            Object.DestroyImmediate(far, true);
        }

        [Test]
        public void ModesColourSpaceAndProbes()
        {
            foreach (int mode in new[] { 4, -1, int.MaxValue })
            {
                var e = Assert.Throws<ArgumentException>(() => LightmapSettings.lightmapsMode = (LightmapsMode)mode);
                Assert.AreEqual("Invalid value for lightmapsmode", e.Message);
            }
            LightmapSettings.lightmapsMode = (LightmapsMode)3;
            Assert.AreEqual((LightmapsMode)3, LightmapSettings.lightmapsMode);
            LightmapSettings.lightmapsMode = LightmapsMode.Directional;
            Assert.AreEqual(LightmapsMode.Directional, LightmapSettings.lightmapsMode);
            Assert.Throws<ArgumentException>(() => LightmapSettings.lightmapsMode = (LightmapsMode)4);
            Assert.AreEqual(LightmapsMode.Directional, LightmapSettings.lightmapsMode, "a refused mode changes nothing");

            ColorSpace baked = LightmapSettings.bakedColorSpace;
            LightmapSettings.bakedColorSpace = baked == ColorSpace.Linear ? ColorSpace.Gamma : ColorSpace.Linear;
            Assert.AreEqual(baked, LightmapSettings.bakedColorSpace);

            LightmapSettings.lightProbes = m_Probes;
            Assert.AreSame(m_Probes, LightmapSettings.lightProbes);
            LightmapSettings.lightProbes = null;
            Assert.IsNull(LightmapSettings.lightProbes);
        }

        [Test]
        public void LightProbeGroupHoldsNoPositions()
        {
            var go = new GameObject("Group", typeof(LightProbeGroup));
            LightProbeGroup group = go.GetComponent<LightProbeGroup>();
            Assert.AreEqual(0, group.probePositions.Length);
            group.probePositions = kPositions;
            Assert.IsNotNull(group.probePositions);
            Assert.AreEqual(0, group.probePositions.Length, "the setter does nothing");
            Object.DestroyImmediate(go);
            Assert.Throws<NullReferenceException>(() => { Vector3[] unused = group.probePositions; });
        }
    }
}
