using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The light's script calls: the setters' checks and staleness, cookies, and the light queries.
    [TestFixture]
    public class LightTests
    {
        private GameObject m_Object;
        private Light m_Light;

        [SetUp]
        public void MakeLight()
        {
            m_Object = new GameObject("Lamp", typeof(Light));
            m_Light = m_Object.GetComponent<Light>();
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyLight()
        {
            Object.DestroyImmediate(m_Object);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void SettersClampWhereTheyRunTheCheck()
        {
            var rows = new[]
            {
                // setter value, expected read
                new object[] {"range", -3f, 0f}, new object[] {"range", float.NaN, 0f}, new object[] {"range", 4.5f, 4.5f},
                new object[] {"spotAngle", 200f, 179f}, new object[] {"spotAngle", 0.5f, 1f}, new object[] {"spotAngle", 45f, 45f},
            };
            foreach (object[] row in rows)
            {
                var property = typeof(Light).GetProperty((string)row[0]);
                property.SetValue(m_Light, row[1], null);
                Assert.AreEqual(row[2], property.GetValue(m_Light, null), row[0] + " = " + row[1]);
            }
            m_Light.shadowSoftness = 20;
            Assert.AreEqual(20f, m_Light.shadowSoftness, "stored as given");
            RenderCalls.CheckLightConsistency(m_Light);
            Assert.AreEqual(8f, m_Light.shadowSoftness, "until the next consistency check");
        }

        [Test]
        public void RenderModeOutsideItsValuesIsRefusedBeforeTheHandle()
        {
            foreach (int mode in new[] {3, -1})
            {
                var e = Assert.Throws<ArgumentException>(() => m_Light.renderMode = (LightRenderMode)mode);
                Assert.AreEqual("Invalid value for renderMode", e.Message);
            }
            Assert.AreEqual(LightRenderMode.Auto, m_Light.renderMode);
            var gone = new GameObject("Gone", typeof(Light)).GetComponent<Light>();
            Object.DestroyImmediate(gone.gameObject);
            Assert.Throws<ArgumentException>(() => gone.renderMode = (LightRenderMode)3);
            Assert.Throws<NullReferenceException>(() => gone.renderMode = LightRenderMode.ForcePixel);
            m_Light.renderMode = LightRenderMode.ForceVertex;
            Assert.AreEqual(LightRenderMode.ForceVertex, m_Light.renderMode);
        }

        [Test]
        public void CookiesOfTheWrongKindAreCleared()
        {
            Texture cube = RenderCalls.MakeTexture(32, 32, true);
            Texture wide = RenderCalls.MakeTexture(64, 32, false);
            Texture square = RenderCalls.MakeTexture(32, 32, false);
            try
            {
                m_Light.type = LightType.Spot;
                m_Light.cookie = cube;
                Assert.IsNull(m_Light.cookie, "a cube map on a spot light");
                m_Light.cookie = wide;
                Assert.IsNull(m_Light.cookie);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Spotlight cookies must be square (width and height must be equal)", 1));
                m_Light.cookie = square;
                Assert.AreSame(square, m_Light.cookie);
                m_Light.shadowSoftness = 20;
                m_Light.cookie = square;
                Assert.AreEqual(20f, m_Light.shadowSoftness, "the same cookie runs no check");
                m_Light.cookie = null;
                Assert.AreEqual(8f, m_Light.shadowSoftness, "another cookie does");
                m_Light.type = LightType.Point;
                m_Light.cookie = cube;
                Assert.AreSame(cube, m_Light.cookie, "a point light takes a cube map");
            }
            finally
            {
                Object.DestroyImmediate(cube);
                Object.DestroyImmediate(wide);
                Object.DestroyImmediate(square);
            }
        }

        [Test]
        public void TypeColourAndIntensityMarkTheDescriptionStale()
        {
            var setters = new Action[]
            {
                () => m_Light.type = LightType.Point, () => m_Light.color = new Color(1, 0.5f, 0, 1), () => m_Light.intensity = 0.7f,
                () => m_Light.range = 3, () => m_Light.renderMode = LightRenderMode.ForcePixel,
            };
            for (int i = 0; i < setters.Length; i++)
            {
                RenderCalls.UseLightDescription(m_Light);
                Assert.IsTrue(RenderCalls.LightDescriptionValid(m_Light));
                setters[i]();
                Assert.IsFalse(RenderCalls.LightDescriptionValid(m_Light), "setter " + i);
            }
            RenderCalls.UseLightDescription(m_Light);
            m_Light.cullingMask = 3;
            m_Light.shadows = LightShadows.Soft;
            Assert.IsTrue(RenderCalls.LightDescriptionValid(m_Light), "the mask and shadow setters only store");
            Assert.AreEqual(new Color(1, 0.5f, 0, 1), m_Light.color);
            Assert.AreEqual(3, m_Light.cullingMask);
        }

        [Test]
        public void GetLightsByTypeAndLayer()
        {
            var others = new GameObject[3];
            try
            {
                for (int i = 0; i < others.Length; i++)
                    others[i] = new GameObject("Lamp" + i, typeof(Light));
                m_Light.type = LightType.Directional;
                others[0].GetComponent<Light>().type = LightType.Directional;
                others[0].GetComponent<Light>().cullingMask = 1 << 4;
                others[1].GetComponent<Light>().type = LightType.Directional;
                others[1].GetComponent<Light>().cullingMask = ~(1 << 4);
                others[2].GetComponent<Light>().type = LightType.Point;
                Light[] found = Light.GetLights(LightType.Directional, 4);
                Assert.AreEqual(2, found.Length);
                CollectionAssert.AreEquivalent(new[] {m_Light, others[0].GetComponent<Light>()}, found);
                Assert.AreEqual(found, Light.GetLights(LightType.Directional, 4), "a stable order");
                Assert.AreEqual(0, Light.GetLights(LightType.Directional, 40).Length);
                Assert.AreEqual(0, Light.GetLights(LightType.Area, 0).Length);
                others[0].SetActive(false);
                Assert.AreEqual(new[] {m_Light}, Light.GetLights(LightType.Directional, 4), "inactive lights are not listed");
            }
            finally
            {
                foreach (GameObject o in others)
                    Object.DestroyImmediate(o);
            }
        }

        [Test]
        public void PixelLightCountIsTheQualityLevels()
        {
            int before = Light.pixelLightCount;
            Light.pixelLightCount = before + 3;
            Assert.AreEqual(before + 3, QualitySettings.pixelLightCount);
            QualitySettings.pixelLightCount = before;
            Assert.AreEqual(before, Light.pixelLightCount);
        }
    }
}
