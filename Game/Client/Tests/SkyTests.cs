using NUnit.Framework;
using Tarnholm.Generation;
using Tarnholm.Operations;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class SkyTests : SectorFixture
    {
        const string SkyShader = "Shader \"Tests/Sky\" { Properties { _Tint (\"Tint\", Color) = (0.5, 0.5, 0.5, 0.5) } " +
                                 "SubShader { Pass { Color (1, 1, 1, 1) } } }\n";
        const string PlaneShader = "Shader \"Tests/Plane\" { Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) " +
                                   "_MainTex (\"Texture\", 2D) = \"white\" {} } SubShader { Pass { Color (1, 1, 1, 1) } } }\n";
        SkyEnvironment sky;
        Material day, night;
        Material skyboxBefore;

        [SetUp]
        public void Sky()
        {
            skyboxBefore = RenderSettings.skybox;
            sky = controller.sky;
            sky.controller = controller;
            day = Keep(new Material(SkyShader));
            night = Keep(new Material(SkyShader));
            sky.daySkybox = day;
            sky.nightSkybox = night;
            sky.planeMaterial = Keep(new Material(PlaneShader));
            RenderSettings.skybox = day;
        }

        [TearDown]
        public void Skybox()
        {
            RenderSettings.skybox = skyboxBefore;
        }

        [Test]
        public void TheFirstUpdateFadesFromTheTintToTheSkyColourInOneSecond()
        {
            MakeWorld();
            var start = new Color(0.9f, 0.8f, 0.7f, 1f);
            day.SetColor(GameLiterals.SkyTintProperty, start);
            sky.UpdateSky(0.25f);
            Assert.AreEqual(start, day.GetColor(GameLiterals.SkyTintProperty), "the fade starts at the tint shown");
            sky.UpdateSky(0.25f);
            Color mid = day.GetColor(GameLiterals.SkyTintProperty);
            Assert.AreEqual(0.9f + (0.5f - 0.9f) * 0.25f, mid.r, 1e-5f);
            sky.UpdateSky(0.25f);
            sky.UpdateSky(0.25f);
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0f), day.GetColor(GameLiterals.SkyTintProperty), "exactly the sky colour after 1 s");
            // Night falls half-way through a new fade: it restarts from the tint shown.
            SetDay(0);
            sky.UpdateSky(0.5f);
            sky.UpdateSky(0.1f);
            Color shown = RenderSettings.skybox.GetColor(GameLiterals.SkyTintProperty);
            SetDay(7);
            sky.UpdateSky(0.1f);
            Assert.AreEqual(shown, RenderSettings.skybox.GetColor(GameLiterals.SkyTintProperty));
        }

        [TestCase(0.3f, false)]
        [TestCase(0.31f, true)]
        public void ATintWhoseRedIsAtMostPointThreeShowsTheNightSkybox(float red, bool isDay)
        {
            MakeWorld();
            day.SetColor(GameLiterals.SkyTintProperty, new Color(red, 1, 1, 1));
            sky.UpdateSky(0.1f);
            Assert.AreSame(isDay ? day : night, RenderSettings.skybox);
        }

        static GeneratorSettings Record(string height, int cell, float offset = 0)
        {
            return new GeneratorSettings { settingSpec = height != null ? new GeneratorValueSpec(height) : null, settingInt = cell, settingFloat = offset };
        }

        [Test]
        public void FourPlanesContinueTheWorldPastItsEdges()
        {
            MakeWorld(8, 5, 8);
            sky.SetUp(Record("62", 3));
            Assert.AreEqual(4, sky.shadedObjects.Count);
            Transform p1 = sky.shadedObjects[0].transform, p3 = sky.shadedObjects[2].transform;
            Assert.AreEqual(new Vector3(25.6f, 1, 100), p1.localScale);
            Assert.AreEqual(new Vector3(127.5f, 61.5f, -500), p1.position);
            Assert.AreEqual(new Vector3(100, 1, 225.6f), p3.localScale);
            Assert.AreEqual(new Vector3(755.5f, 61.5f, 127.5f), p3.position);
            Assert.AreEqual(new Vector3(127.5f, 61.5f, 255.5f + 500), sky.shadedObjects[1].transform.position);
            Assert.AreEqual(new Vector3(-500, 61.5f, 127.5f), sky.shadedObjects[3].transform.position);
            Assert.AreEqual(new Vector2(256, 1000), sky.shadedObjects[0].renderer.sharedMaterial.mainTextureScale);
            Vector2 scale3 = sky.shadedObjects[2].renderer.sharedMaterial.mainTextureScale;
            Assert.AreEqual(1000f, scale3.x, 1e-3f);
            Assert.AreEqual(2256f, scale3.y, 1e-2f);
            Assert.AreSame(sky.planeRoot.transform, p1.parent);
            sky.Reset();
            Assert.AreEqual(0, sky.shadedObjects.Count);
            Assert.IsTrue(sky.planeRoot == null);
        }

        [Test]
        public void ThePlanesTakeTheDayShadeOnlyWhenItChanges()
        {
            MakeWorld();
            sky.SetUp(Record("10", 1));
            sky.UpdateSky(0.1f);
            Material m = sky.shadedObjects[0].renderer.sharedMaterial;
            Assert.AreEqual(0.6f, m.color.r, 1e-5f);
            m.color = Color.red;
            sky.UpdateSky(0.1f);
            Assert.AreEqual(Color.red, m.color, "the same shade is not set again");
            SetDay(5);
            sky.UpdateSky(0.1f);
            Assert.AreEqual(MeshUtils.LightLevels[5] * 0.6f, m.color.g, 1e-5f);
        }

        [TestCase(-1, "10", false)]
        [TestCase(300, "10", true)]
        [TestCase(5, null, true)]
        public void ARecordWithoutAUsableCellOrHeightBuildsNoPlanesAndTheSkyStillFades(int cell, string height, bool logged)
        {
            MakeWorld();
            sky.SetUp(Record(height, cell));
            Assert.AreEqual(0, sky.shadedObjects.Count);
            Assert.IsTrue(sky.planeRoot == null);
            Assert.AreEqual(logged ? 1 : 0, log.Containing(GameLiterals.BadPlaneRecordPrefix));
            day.SetColor(GameLiterals.SkyTintProperty, Color.white);
            sky.UpdateSky(0.5f);
            sky.UpdateSky(0.25f);
            Assert.AreNotEqual(Color.white, day.GetColor(GameLiterals.SkyTintProperty));
        }
    }
}
