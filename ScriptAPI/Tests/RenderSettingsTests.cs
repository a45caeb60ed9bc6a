using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The render settings' script calls on the recording device: fog reaching the device's fog
    // vectors and the passes' fog mode at once, ambient light at the next draw, halos and flares
    // refreshed on their setters, the skybox; and the occlusion objects.
    [TestFixture]
    public class RenderSettingsTests
    {
        private bool m_Fog;
        private FogMode m_FogMode;
        private Color m_FogColor, m_Ambient;
        private float m_Density, m_Start, m_End, m_Halo, m_Flare, m_FadeSpeed;
        private Material m_Skybox;
        private readonly System.Collections.Generic.List<Object> m_Made = new System.Collections.Generic.List<Object>();

        [SetUp]
        public void KeepSettings()
        {
            SceneSettingsCalls.InstallSceneManagers();
            m_Fog = RenderSettings.fog;
            m_FogMode = RenderSettings.fogMode;
            m_FogColor = RenderSettings.fogColor;
            m_Ambient = RenderSettings.ambientLight;
            m_Density = RenderSettings.fogDensity;
            m_Start = RenderSettings.fogStartDistance;
            m_End = RenderSettings.fogEndDistance;
            m_Halo = RenderSettings.haloStrength;
            m_Flare = RenderSettings.flareStrength;
            m_FadeSpeed = RenderSettings.flareFadeSpeed;
            m_Skybox = RenderSettings.skybox;
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void RestoreSettings()
        {
            foreach (Object made in m_Made)
                if (made)
                    Object.DestroyImmediate(made, true);
            m_Made.Clear();
            RenderSettings.fog = m_Fog;
            RenderSettings.fogMode = m_FogMode;
            RenderSettings.fogColor = m_FogColor;
            RenderSettings.ambientLight = m_Ambient;
            RenderSettings.fogDensity = m_Density;
            RenderSettings.fogStartDistance = m_Start;
            RenderSettings.fogEndDistance = m_End;
            RenderSettings.haloStrength = m_Halo;
            RenderSettings.flareStrength = m_Flare;
            RenderSettings.flareFadeSpeed = m_FadeSpeed;
            RenderSettings.skybox = m_Skybox;
            SceneSettingsCalls.RemoveSceneManagers();
            SceneSettingsCalls.DropOcclusionData();
            LifecycleCalls.StartLogCapture();
        }

        private static Vector4 All(float v) { return new Vector4(v, v, v, v); }

        private static void ExpectFogVectors(string what, float start, float end, float density)
        {
            Assert.AreEqual(All(start), SceneSettingsCalls.DeviceBuiltinVector("vorel_FogStart"), what + ": start");
            Assert.AreEqual(All(end), SceneSettingsCalls.DeviceBuiltinVector("vorel_FogEnd"), what + ": end");
            Assert.AreEqual(All(density), SceneSettingsCalls.DeviceBuiltinVector("vorel_FogDensity"), what + ": density");
        }

        [Test]
        public void FogSettersReachTheDeviceAtOnce()
        {
            RenderSettings.fog = false;
            RenderSettings.fogStartDistance = 5;
            RenderSettings.fogEndDistance = 50;
            RenderSettings.fogDensity = 0.25f;
            // 0 and 1 are the same in both colour spaces.
            RenderSettings.fogColor = new Color(0, 1, 0, 0.5f);
            Assert.AreEqual(new Vector4(0, 1, 0, 0.5f), SceneSettingsCalls.DeviceBuiltinVector("vorel_FogColor"), "with fog off too");
            ExpectFogVectors("fog off", 10000, 20000, 0);
            Assert.AreEqual(0, SceneSettingsCalls.CurrentFogMode());

            var rows = new[]
            {
                // setter, then the fog mode passes follow, and the vectors
                new object[] {(Action)(() => RenderSettings.fog = true), 3, 5f, 50f, 0.25f},
                new object[] {(Action)(() => RenderSettings.fogMode = FogMode.Linear), 1, 5f, 50f, 0.25f},
                new object[] {(Action)(() => RenderSettings.fogStartDistance = 2), 1, 2f, 50f, 0.25f},
                new object[] {(Action)(() => RenderSettings.fogEndDistance = 80), 1, 2f, 80f, 0.25f},
                new object[] {(Action)(() => RenderSettings.fogDensity = 2), 1, 2f, 80f, 2f},
                new object[] {(Action)(() => RenderSettings.fogMode = (FogMode)17), 17, 2f, 80f, 2f},
                new object[] {(Action)(() => RenderSettings.fogMode = (FogMode)0), 0, 10000f, 20000f, 0f},
                new object[] {(Action)(() => RenderSettings.fogMode = FogMode.Exponential), 2, 2f, 80f, 2f},
                new object[] {(Action)(() => RenderSettings.fog = false), 0, 10000f, 20000f, 0f},
            };
            RenderSettings.fogMode = FogMode.ExponentialSquared;
            for (int i = 0; i < rows.Length; i++)
            {
                ((Action)rows[i][0])();
                string what = "row " + i;
                Assert.AreEqual((int)rows[i][1], SceneSettingsCalls.CurrentFogMode(), what);
                ExpectFogVectors(what, (float)rows[i][2], (float)rows[i][3], (float)rows[i][4]);
            }
            Assert.AreEqual(FogMode.Exponential, RenderSettings.fogMode);
            Assert.AreEqual(2f, RenderSettings.fogDensity, "no clamp on the setter");
            Assert.AreEqual(2f, RenderSettings.fogStartDistance);
            Assert.AreEqual(80f, RenderSettings.fogEndDistance);
            Assert.AreEqual(new Color(0, 1, 0, 0.5f), RenderSettings.fogColor);
            Assert.IsFalse(RenderSettings.fog);
            RenderSettings.fogMode = (FogMode)17;
            Assert.AreEqual((FogMode)17, RenderSettings.fogMode, "stored as given");
        }

        [Test]
        public void AmbientLightReachesTheDeviceAtTheNextDraw()
        {
            const int layer = 29;
            var eye = new GameObject("Eye", typeof(Camera));
            m_Made.Add(eye);
            Camera camera = eye.GetComponent<Camera>();
            camera.cullingMask = 1 << layer;
            eye.transform.position = new Vector3(0, 0, -5);
            var material = new Material("Shader \"Tests/AmbientUnlit\" { SubShader { Pass { Color (1, 0, 0, 1) } } }");
            m_Made.Add(material.shader);
            m_Made.Add(material);
            var mesh = new Mesh();
            mesh.vertices = new[] {new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0)};
            mesh.triangles = new[] {0, 1, 2};
            mesh.RecalculateBounds();
            m_Made.Add(mesh);
            var quad = new GameObject("Quad", typeof(MeshFilter), typeof(MeshRenderer));
            m_Made.Add(quad);
            quad.layer = layer;
            quad.GetComponent<MeshFilter>().sharedMesh = mesh;
            quad.GetComponent<MeshRenderer>().sharedMaterial = material;

            foreach (Color ambient in new[] {new Color(1, 0, 1, 0.5f), new Color(0, 1, 0, 1)})
            {
                RenderSettings.ambientLight = ambient;
                Assert.AreEqual(ambient, RenderSettings.ambientLight);
                camera.Render();
                Assert.AreEqual(new Vector4(ambient.r, ambient.g, ambient.b, ambient.a) * 0.5f, SceneSettingsCalls.DeviceAmbient(),
                                "halved at the draw of " + ambient);
            }
        }

        [Test]
        public void HaloAndFlareSettersRefreshEveryLight()
        {
            var lamp = new GameObject("Lamp", typeof(Light));
            m_Made.Add(lamp);
            Light light = lamp.GetComponent<Light>();
            light.type = LightType.Point;
            light.range = 8;
            Flare flare = SceneSettingsCalls.MakeFlare();
            m_Made.Add(flare);
            light.flare = flare;
            SceneSettingsCalls.SetLightDrawHalo(light, true);
            RenderSettings.haloStrength = 0.5f;
            Assert.AreEqual(4f, SceneSettingsCalls.LightHaloSize(light), "range x strength");
            RenderSettings.haloStrength = 0.25f;
            Assert.AreEqual(0.25f, RenderSettings.haloStrength);
            Assert.AreEqual(2f, SceneSettingsCalls.LightHaloSize(light), "refreshed by the setter");

            float brightness, fadeSpeed;
            RenderSettings.flareStrength = 0.75f;
            RenderSettings.flareFadeSpeed = 9;
            Assert.IsTrue(SceneSettingsCalls.LightFlareEntry(light, out brightness, out fadeSpeed));
            Assert.AreEqual(0.75f, brightness);
            Assert.AreEqual(9f, fadeSpeed);
            RenderSettings.flareStrength = 0.125f;
            Assert.IsTrue(SceneSettingsCalls.LightFlareEntry(light, out brightness, out fadeSpeed));
            Assert.AreEqual(0.125f, brightness);
            Assert.AreEqual(0.125f, RenderSettings.flareStrength);
            Assert.AreEqual(9f, RenderSettings.flareFadeSpeed);
        }

        [Test]
        public void SkyboxIsStoredAndNullClearsIt()
        {
            var sky = new Material("Shader \"Tests/Sky\" { SubShader { Pass { Color (0, 0, 1, 1) } } }");
            m_Made.Add(sky.shader);
            m_Made.Add(sky);
            RenderSettings.skybox = sky;
            Assert.AreSame(sky, RenderSettings.skybox);
            RenderSettings.skybox = null;
            Assert.IsNull(RenderSettings.skybox);
            RenderSettings.skybox = sky;
            Object.DestroyImmediate(sky);
            Assert.IsTrue(RenderSettings.skybox == null, "a destroyed material reads as none");
        }

        [Test]
        public void OcclusionAreasStoreAndPortalsDriveTheirGateAtOnce()
        {
            var box = new GameObject("Area", typeof(OcclusionArea));
            m_Made.Add(box);
            OcclusionArea area = box.GetComponent<OcclusionArea>();
            box.transform.position = new Vector3(3, 3, 3);
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(4, 5, 6);
            Assert.AreEqual(new Vector3(1, 2, 3), area.center);
            Assert.AreEqual(new Vector3(4, 5, 6), area.size);
            Assert.AreEqual(new Vector3(3, 3, 3), box.transform.position, "nothing else changes");

            var door = new GameObject("Door", typeof(OcclusionPortal));
            m_Made.Add(door);
            OcclusionPortal portal = door.GetComponent<OcclusionPortal>();
            Assert.IsTrue(portal.open);
            portal.open = false;
            Assert.IsFalse(portal.open, "stored without a gate");
            int gate = SceneSettingsCalls.AttachPortalGate(portal);
            Assert.AreEqual(0, gate);
            Assert.IsFalse(SceneSettingsCalls.GateOpen(gate), "the data takes the portal's state");
            portal.open = true;
            Assert.IsTrue(SceneSettingsCalls.GateOpen(gate), "opened at once");
            portal.open = false;
            Assert.IsFalse(SceneSettingsCalls.GateOpen(gate), "closed at once");

            var gone = new GameObject("Gone", typeof(OcclusionPortal), typeof(OcclusionArea));
            OcclusionPortal gonePortal = gone.GetComponent<OcclusionPortal>();
            OcclusionArea goneArea = gone.GetComponent<OcclusionArea>();
            Object.DestroyImmediate(gone);
            var calls = new TestDelegate[]
            {
                () => { var o = gonePortal.open; }, () => gonePortal.open = true, () => { var c = goneArea.center; },
                () => goneArea.center = Vector3.one, () => { var s = goneArea.size; }, () => goneArea.size = Vector3.one,
            };
            foreach (TestDelegate call in calls)
                Assert.AreEqual("", Assert.Throws<NullReferenceException>(call).Message);
        }
    }
}
