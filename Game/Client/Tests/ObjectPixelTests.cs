using System;
using System.IO;
using NUnit.Framework;
using Tarnholm.Generation;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using VorelEngine;
using VorelTests;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    // The world's objects and its surroundings on the real GL ES device, 160 x 120: a 32 x 16 x 32
    // world of stone under grass seen from outside its low x edge over the border plane, the day or
    // night skybox behind, a dropped pickaxe (its item mesh from the game's layer picture), a tile
    // item and a jittering fuse tile beside the camera and a dynamic stone block. Frames run at a
    // fixed 20 a second with a fixed random seed.
    [TestFixture]
    [Category("RealDevice")]
    public class ObjectPixelTests : SectorFixture
    {
        const int W = SectorPixelTests.kWidth, H = SectorPixelTests.kHeight;
        const byte Grass = 1, Rock = 2, Planks = 3;
        RenderTexture target;
        Camera eye;
        Texture2D atlas;
        Material skyboxBefore;
        int framerateBefore;

        static TileDefinition[] WorldDefinitions()
        {
            return new[] {
                Def(Empty, "Empty", TileDrawMode.None, 0, false),
                Def(Grass, "Grass", TileDrawMode.Solid, 2, faces: new[] { 3, 3, 2, 0, 3, 3 }),
                Def(Rock, "Stone", TileDrawMode.Solid, 6, faces: new[] { 1, 1, 1, 1, 1, 1 }),
                Def(Planks, "Planks", TileDrawMode.Solid, 3, faces: new[] { 4, 4, 4, 4, 4, 4 }),
            };
        }

        Material Find(string name)
        {
            Shader shader = Shader.Find(name);
            Assert.IsNotNull(shader, name);
            return Keep(new Material(shader));
        }

        [SetUp]
        public void MakeScene()
        {
            if (RenderCalls.RealDeviceLevel() == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
            framerateBefore = Time.captureFramerate;
            Time.captureFramerate = 20;
            skyboxBefore = RenderSettings.skybox;
            // Without mipmaps: the grazing top faces read the cell's own texels.
            atlas = Keep(new Texture2D(2, 2, TextureFormat.RGBA32, false));
            Assert.IsTrue(atlas.LoadImage(File.ReadAllBytes(Environment.GetEnvironmentVariable("VOREL_TILE_ATLAS"))));
            atlas.filterMode = FilterMode.Point;
            string[] shaders = { "Tarnholm/Tile", "Tarnholm/TileCutout", "Tarnholm/TileBlended", "Tarnholm/TileDamaged", "Tarnholm/VertexColor" };
            var tileMaterials = new Material[5];
            for (int i = 0; i < 5; ++i)
            {
                tileMaterials[i] = Find(shaders[i]);
                tileMaterials[i].mainTexture = atlas;
            }
            controller.tileMaterials = tileMaterials;
            controller.animatedMaterial = Keep(new Material(tileMaterials[2]));
            controller.worldModeValue = new PlayerDefinition { firstList = new[] { 240, 241, 242 }, secondList = new[] { 224, 225, 226 } };
            MakeWorld(5, 4, 5, WorldDefinitions());
            for (int z = 0; z < 32; ++z)
                for (int x = 0; x < 32; ++x)
                {
                    for (int y = 0; y < 6; ++y)
                        Put(x, y, z, Rock);
                    Put(x, 6, z, Grass);
                }
            // A dynamic stone the sector meshes skip: its own view draws it.
            Put(6, 7, 16, Rock);
            tiles.SetTileDynamic(6, 7, 16, true, false, 0);
            SkyEnvironment sky = controller.sky;
            sky.controller = controller;
            sky.daySkybox = Find("Tarnholm/Skybox");
            sky.nightSkybox = Find("Tarnholm/Skybox");
            sky.daySkybox.SetColor("_Horizon", new Color(0.6f, 0.7f, 0.8f, 1));
            sky.nightSkybox.SetColor("_Horizon", new Color(0.3f, 0.3f, 0.5f, 1));
            sky.planeMaterial = Find("Tarnholm/Plane");
            RenderSettings.skybox = sky.daySkybox;
            sky.SetUp(new GeneratorSettings { settingSpec = new GeneratorValueSpec("6"), settingInt = 5, settingFloat = 0 });
            target = new RenderTexture(W, H, 24);
            eye = Make("Eye").AddComponent<Camera>();
            eye.targetTexture = target;
            eye.clearFlags = CameraClearFlags.Skybox;
            eye.aspect = (float)W / H;
            eye.farClipPlane = 200;
            // Outside the world's low x edge, looking along +x: the fourth plane below, the world ahead.
            eye.transform.position = new Vector3(-8, 12, 16);
            eye.transform.rotation = Quaternion.LookRotation(new Vector3(8, 6, 16) - eye.transform.position, Vector3.up);
            controller.playerView = MakePlayerView(eye);
            controller.childObjects = new SectorViewManager(controller);
            controller.childObjects.Update();
        }

        [TearDown]
        public void DropTarget()
        {
            Time.captureFramerate = framerateBefore;
            RenderSettings.skybox = skyboxBefore;
            if (eye != null)
                eye.targetTexture = null;
            RenderTexture.active = null;
            if (target != null)
                Object.DestroyImmediate(target);
        }

        void AddObjects()
        {
            ObjectViewFactory factory = controller.objectViewFactory;
            var item = new TileItemObject(world, new TileItemDefinition { name = "Planks item", tileDefinition = tiles.Definitions[Planks] }, 1);
            item.position = new LibraryVector(2, 7.5f, 14.5f);
            factory.ObjectCreated(item);
            var pickaxe = new ItemObject(world, new ItemDefinition {
                name = "Pickaxe", visual = new VisualDefinition { resource = "Items/Pickaxe", size = 16 } }, 4);
            pickaxe.position = new LibraryVector(1, 7.5f, 12.5f);
            factory.ObjectCreated(pickaxe);
            var fuse = new DynamicTile(world, tiles.Definitions[Planks], 2) { position = new LibraryVector(2, 7.5f, 17.5f) };
            factory.ObjectCreated(fuse);
            controller.tileEffectListener.PlayCueOn(GameLiterals.FuseName, fuse);
            factory.ObjectCreated(new DynamicTile(world, 6, 7, 16, true, 3));
        }

        byte[] Draw(int dayLevel)
        {
            SetDay(dayLevel);
            VorelEngine.Random.seed = 1234;
            for (int i = 0; i < 4; ++i)
            {
                TestCalls.RunPlayerLoopFrames(1);
                controller.sky.UpdateSky(0.5f);
                for (int k = 0; k < 20 && world.SectorManager.RebuildQueueCount + world.SectorManager.RelightQueueCount > 0; ++k)
                    world.SectorManager.Update(0);
            }
            eye.Render();
            RenderTexture.active = null;
            byte[] pixels = RenderCalls.ReadPixels(target, -1);
            Assert.AreEqual(W * H * 4, pixels.Length);
            return pixels;
        }

        Color32 Seen(byte[] pixels, Vector3 world)
        {
            Vector3 screen = eye.WorldToScreenPoint(world);
            return SectorPixelTests.At(pixels, (int)screen.x, (int)screen.y);
        }

        static Color32 Scaled(Color texel, float factor)
        {
            return new Color32((byte)Mathf.RoundToInt(texel.r * factor * 255), (byte)Mathf.RoundToInt(texel.g * factor * 255),
                               (byte)Mathf.RoundToInt(texel.b * factor * 255), 255);
        }

        // The tile item seen from straight above at day: the pixel at its top face's centre is its
        // planks texel times the up face's 0.6 (light 1 under the open sky at day 15, ambient 15,
        // no source), whatever the item's turn when the frame is drawn.
        [Test]
        public void ATileItemsTopFaceIsItsTexelTimesTheUpShade()
        {
            AddObjects();
            Vector3 at = SceneConvert.FromLibraryVector(new LibraryVector(2, 7.5f, 14.5f));
            eye.nearClipPlane = 0.05f;
            eye.transform.position = at + new Vector3(0, 0.8f, 0);
            eye.transform.rotation = Quaternion.LookRotation(Vector3.down, Vector3.forward);
            byte[] pixels = Draw(15);
            Assert.AreEqual(1, controller.objectViewFactory.tileItemViews.Count);
            Transform item = controller.objectViewFactory.tileItemViews[0].transform;
            Vector3 up = item.up;
            Vector3 centre = item.position + up * (0.5f * item.localScale.y);
            Assert.Greater(Vector3.Dot(up, (eye.transform.position - centre).normalized), 0.5f, "the top face looks at the camera");
            Assert.AreEqual(1f, SingleTileMesh.Light(15, 15, 0), 1e-6f);
            Color planks = atlas.GetPixel(4 * 16 + 8, 256 - 8);
            Color32 expected = Scaled(planks, 0.6f);
            Color32 top = Seen(pixels, centre);
            Assert.IsTrue(SectorPixelTests.Near(expected, top), "tile item top " + top + ", expected " + expected);
        }

        [TestCase(15, "day")]
        [TestCase(0, "night")]
        public void ObjectsPlanesAndSkyMatchTheirGoldens(int dayLevel, string name)
        {
            AddObjects();
            byte[] pixels = Draw(dayLevel);
            SkyEnvironment sky = controller.sky;
            Assert.AreSame(dayLevel == 15 ? sky.daySkybox : sky.nightSkybox, RenderSettings.skybox);
            // The dynamic stone's top: its atlas cell times the up face's 0.6 (at day; at night the
            // light levels' product).
            float light = SingleTileMesh.Light(dayLevel, 15, 0);
            Color stone = atlas.GetPixel(16 + 8, 256 - 8);
            Color32 top = Seen(pixels, new Vector3(6, 7.5f, 16));
            Assert.IsTrue(SectorPixelTests.Near(Scaled(stone, light * 0.6f), top), "stone top " + top + ", expected " + Scaled(stone, light * 0.6f));
            SectorPixelTests.CompareWithGolden(pixels, "objects-" + name + "-ES" + RenderCalls.RealDeviceLevel() + "0.png");
        }
    }
}
