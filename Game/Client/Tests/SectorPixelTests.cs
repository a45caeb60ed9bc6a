using System;
using System.IO;
using NUnit.Framework;
using Tarnholm.Tiles;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    // A small world drawn by the sector views on the real GL ES device into a 160 x 120 target with
    // the game's tile shaders and its generated atlas: stone below y = 6, grass at y = 6 with a water
    // pool, a glass pane, a damaged stone, a burning plank and a dynamic tile (not drawn by the views).
    [TestFixture]
    [Category("RealDevice")]
    public class SectorPixelTests : SectorFixture
    {
        internal const int kWidth = 160, kHeight = 120;
        const byte Grass = 1, Rock = 2, Pool = 3, Pane = 4, Planks = 5;
        static readonly Color32 kClear = new Color32(255, 0, 255, 255);
        RenderTexture target;
        Camera eye;
        Texture2D atlas;

        static TileDefinition[] WorldDefinitions()
        {
            return new[] {
                Def(Empty, "Empty", TileDrawMode.None, 0, false),
                Def(Grass, "Grass", TileDrawMode.Solid, 2, faces: new[] { 3, 3, 2, 0, 3, 3 }),
                Def(Rock, "Stone", TileDrawMode.Solid, 6, faces: new[] { 1, 1, 1, 1, 1, 1 }),
                Def(Pool, "Water", TileDrawMode.Liquid, solid: false, animated: true, faces: new[] { 36, 36, 36, 36, 36, 36 }),
                Def(Pane, "Glass", TileDrawMode.SeeThrough, 1, faces: new[] { 16, 16, 16, 16, 16, 16 }),
                Def(Planks, "Planks", TileDrawMode.Solid, 3, faces: new[] { 4, 4, 4, 4, 4, 4 }),
            };
        }

        [SetUp]
        public void MakeScene()
        {
            if (RenderCalls.RealDeviceLevel() == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
            atlas = Keep(new Texture2D(2, 2));
            Assert.IsTrue(atlas.LoadImage(File.ReadAllBytes(Environment.GetEnvironmentVariable("VOREL_TILE_ATLAS"))));
            atlas.filterMode = FilterMode.Point;
            atlas.wrapMode = TextureWrapMode.Repeat;
            string[] shaders = { "Tarnholm/Tile", "Tarnholm/TileCutout", "Tarnholm/TileBlended", "Tarnholm/TileDamaged", "Tarnholm/VertexColor" };
            var tileMaterials = new Material[5];
            for (int i = 0; i < 5; ++i)
            {
                Shader shader = Shader.Find(shaders[i]);
                Assert.IsNotNull(shader, shaders[i]);
                tileMaterials[i] = Keep(new Material(shader));
                tileMaterials[i].mainTexture = atlas;
            }
            controller.tileMaterials = tileMaterials;
            controller.animatedMaterial = Keep(new Material(tileMaterials[2]));
            controller.worldModeValue = new Tarnholm.Operations.PlayerDefinition {
                firstList = new[] { 240, 241, 242, 243, 244, 245, 246, 247, 248, 249 }, secondList = new[] { 224, 225, 226 },
            };
            MakeWorld(5, 4, 5, WorldDefinitions());
            for (int z = 0; z < 32; ++z)
                for (int x = 0; x < 32; ++x)
                {
                    for (int y = 0; y < 6; ++y)
                        Put(x, y, z, Rock);
                    Put(x, 6, z, x >= 10 && x < 14 && z >= 10 && z < 14 ? Pool : Grass);
                }
            for (int y = 7; y < 10; ++y)
                for (int z = 8; z < 13; ++z)
                    Put(18, y, z, Pane);
            Put(20, 7, 14, Rock);
            tiles.SetTileEnergy(20, 7, 14, 2);
            Put(8, 7, 18, Planks);
            tiles.SetTileBurning(8, 7, 18, true);
            Put(12, 7, 20, Rock);
            tiles.SetTileDynamic(12, 7, 20, true, false, 0);
            // A lone block high up for the camera inside it.
            Put(16, 14, 16, Rock);
            target = new RenderTexture(kWidth, kHeight, 24);
            eye = Make("Eye").AddComponent<Camera>();
            eye.targetTexture = target;
            eye.clearFlags = CameraClearFlags.SolidColor;
            eye.backgroundColor = kClear;
            eye.aspect = (float)kWidth / kHeight;
            eye.farClipPlane = 100;
            controller.playerView = MakePlayerView(eye);
            controller.childObjects = new SectorViewManager(controller);
            controller.childObjects.Update();
        }

        [TearDown]
        public void DropTarget()
        {
            if (eye != null)
                eye.targetTexture = null;
            RenderTexture.active = null;
            if (target != null)
                Object.DestroyImmediate(target);
        }

        void Pose(Vector3 position, Vector3 lookAt)
        {
            eye.transform.position = position;
            eye.transform.rotation = Quaternion.LookRotation(lookAt - position, Vector3.up);
        }

        // Frames until every view in sight is rebuilt, then the target's pixels (rows from the bottom).
        byte[] Draw()
        {
            for (int i = 0; i < 4; ++i)
            {
                TestCalls.RunPlayerLoopFrames(1);
                for (int k = 0; k < 20 && world.SectorManager.RebuildQueueCount + world.SectorManager.RelightQueueCount > 0; ++k)
                    world.SectorManager.Update(0);
            }
            eye.Render();
            RenderTexture.active = null;
            byte[] pixels = RenderCalls.ReadPixels(target, -1);
            Assert.AreEqual(kWidth * kHeight * 4, pixels.Length);
            return pixels;
        }

        internal static Color32 At(byte[] pixels, int x, int y)
        {
            int at = (y * kWidth + x) * 4;
            return new Color32(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
        }

        internal static bool Near(Color32 a, Color32 b)
        {
            return Math.Abs(a.r - b.r) <= 2 && Math.Abs(a.g - b.g) <= 2 && Math.Abs(a.b - b.b) <= 2;
        }

        static int NotClear(byte[] pixels)
        {
            int count = 0;
            for (int i = 0; i < kWidth * kHeight; ++i)
                if (!Near(At(pixels, i % kWidth, i / kWidth), kClear))
                    ++count;
            return count;
        }

        [Test]
        public void TheWorldIsDrawnAndMatchesItsGolden()
        {
            Pose(new Vector3(16, 14, -4), new Vector3(16, 5, 14));
            byte[] pixels = Draw();
            Assert.Greater(NotClear(pixels), kWidth * kHeight * 3 / 10, "pixels not the clear colour");
            // The top centre of a grass tile in plain sight: atlas cell 0 times the top face's 0.6.
            Vector3 screen = eye.WorldToScreenPoint(new Vector3(16, 6.5f, 4));
            Color texel = atlas.GetPixel(8, 256 - 8);
            var expected = new Color32((byte)Mathf.RoundToInt(texel.r * 0.6f * 255), (byte)Mathf.RoundToInt(texel.g * 0.6f * 255),
                                       (byte)Mathf.RoundToInt(texel.b * 0.6f * 255), 255);
            Color32 seen = At(pixels, (int)screen.x, (int)screen.y);
            Assert.IsTrue(Near(expected, seen), "grass top at " + screen + ": " + seen + ", expected " + expected);
            CompareWithGolden(pixels, "sectors-ES" + RenderCalls.RealDeviceLevel() + "0.png");
        }

        [Test]
        public void FromInsideASolidBlockNoFaceIsDrawn()
        {
            Pose(new Vector3(16, 14, 16), new Vector3(16.01f, 20, 16));
            Assert.AreEqual(0, NotClear(Draw()));
        }

        // The frame against the golden of that name in VOREL_CLIENT_GOLDENS (GoldenFrames: within 2
        // per channel).
        internal static void CompareWithGolden(byte[] pixels, string name)
        {
            GoldenFrames.AssertMatches(pixels, kWidth, kHeight, Path.Combine(Environment.GetEnvironmentVariable("VOREL_CLIENT_GOLDENS"), name));
        }
    }
}
