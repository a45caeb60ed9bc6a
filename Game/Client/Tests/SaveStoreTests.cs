using System;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class SaveStoreTests : ClientFixture
    {
        static byte[] Identified(string identification, params byte[] rest)
        {
            var bytes = new MemoryStream();
            using (var writer = new BinaryWriter(bytes, Encoding.UTF8, true))
                writer.Write(identification);
            bytes.Write(rest, 0, rest.Length);
            return bytes.ToArray();
        }

        public static object[] UnusableSlots = {
            new object[] { "empty", new byte[0] },
            new object[] { "foreign", Identified("SomeOtherGame v1", 4, 0, 0, 0, 1, 2, 3, 4) },
            new object[] { "shorter than its string", new byte[] { 20, (byte)'T', (byte)'a', (byte)'r' } },
            new object[] { "a length past any string", new byte[] { 0xff, 0xff, 0xff, 0xff, 0x7f, 1 } },
        };

        [Test]
        public void AMissingSlotHasNoTime()
        {
            Assert.AreEqual(DateTime.MinValue, SaveStore.GetSlotTime(3));
        }

        [TestCaseSource("UnusableSlots")]
        public void ASlotWithoutTheIdentificationHasNoTime(string what, byte[] content)
        {
            // A save empties the cached times of earlier cases.
            EnterNewWorld();
            controller.saveStore.Save(4);
            File.WriteAllBytes(SaveStore.GetSlotPath(2), content);
            Assert.AreEqual(DateTime.MinValue, SaveStore.GetSlotTime(2), what);
        }

        [Test]
        public void ASaveWritesTheWorldsImageAndItsTimeIsReadAgain()
        {
            EnterNewWorld();
            Assert.AreEqual(DateTime.MinValue, SaveStore.GetSlotTime(1));
            // Written behind the store's back: the cached "no save" stays until the next save.
            File.WriteAllBytes(SaveStore.GetSlotPath(1), Identified(World.SaveIdentifier));
            Assert.AreEqual(DateTime.MinValue, SaveStore.GetSlotTime(1));
            controller.saveStore.Save(0);
            string path = SaveStore.GetSlotPath(0);
            Assert.AreEqual(File.GetLastWriteTime(path), SaveStore.GetSlotTime(0));
            Assert.AreEqual(File.GetLastWriteTime(SaveStore.GetSlotPath(1)), SaveStore.GetSlotTime(1), "every save empties the cache");
            Assert.IsFalse(File.Exists(path + ".tmp"), "the temporary file is renamed");

            byte[] image = File.ReadAllBytes(path);
            CollectionAssert.AreEqual(controller.world.Save(), image);
            using (var reader = new BinaryReader(new MemoryStream(image)))
            {
                Assert.AreEqual("TarnholmWorldSave v1", reader.ReadString());
                reader.ReadInt32();
                string payload = Path.Combine(Path.GetTempPath(), "slot-payload-" + Process.GetCurrentProcess().Id + ".gz");
                int start = (int)reader.BaseStream.Position;
                File.WriteAllBytes(payload, new ArraySegment<byte>(image, start, image.Length - start).ToArray());
                try
                {
                    var gzip = Process.Start(new ProcessStartInfo("gzip", "-t " + payload) { UseShellExecute = false });
                    gzip.WaitForExit();
                    Assert.AreEqual(0, gzip.ExitCode, "gzip -t accepts the payload");
                }
                finally
                {
                    File.Delete(payload);
                }
            }
        }

        [Test]
        public void LoadingAGoodSlotReplacesTheWorldAndEntersTheGameWithoutARunner()
        {
            EnterNewWorld();
            controller.world.TileManager.SetTileType(1, 1, 1, 2);
            controller.saveStore.Save(0);
            World before = controller.world;
            controller.saveStore.Load(0);
            Assert.AreNotSame(before, controller.world);
            Assert.IsNull(controller.saveStore.runner);
            Assert.AreEqual(GameController.Generating, controller.requestedState);
            Frame();
            Frame();
            Assert.AreEqual(GameController.Playing, controller.state, "entered at the next frame");
            Assert.AreEqual(2, controller.world.TileManager.GetTileType(1, 1, 1));
            Assert.AreEqual(64, controller.world.SizeX);
        }

        [Test]
        public void TheSaveKeepsTheColumnThePlayerMovedTo()
        {
            EnterNewWorld();
            Tarnholm.Players.Player player = controller.world.PlayerManager.LocalPlayer;
            Tarnholm.Tiles.TilePosition spawn = player.tilePosition;
            int x = spawn.x > 32 ? spawn.x - 5 : spawn.x + 5, z = spawn.z > 32 ? spawn.z - 3 : spawn.z + 3;
            player.motion.flying = true;
            player.position = new Tarnholm.Utils.Vector3(x, player.position.y, z);
            Frame();
            controller.saveStore.Save(0);
            controller.saveStore.Load(0);
            RunUntilState(GameController.Playing);
            Tarnholm.Tiles.TilePosition loaded = controller.world.PlayerManager.LocalPlayer.tilePosition;
            Assert.AreEqual(x, loaded.x, "the slot holds the column the player moved to, not the spawn's");
            Assert.AreEqual(z, loaded.z);
        }

        [Test]
        public void LoadingAMissingSlotChangesNothing()
        {
            EnterNewWorld();
            World before = controller.world;
            controller.saveStore.Load(2);
            Frame();
            Assert.AreSame(before, controller.world);
            Assert.AreEqual(GameController.Playing, controller.state);
        }

        [Test]
        public void ADamagedSlotNeverCostsTheWorldInPlay()
        {
            EnterNewWorld();
            controller.saveStore.Save(0);
            byte[] good = File.ReadAllBytes(SaveStore.GetSlotPath(0));
            World before = controller.world;
            var damaged = new System.Collections.Generic.List<byte[]>();
            damaged.Add(new byte[0]);
            damaged.Add(Identified("SomeOtherGame v1", good));
            for (int length = 0; length < good.Length; length += 97)
                damaged.Add(new ArraySegment<byte>(good, 0, length).ToArray());
            for (int at = 30; at < good.Length; at += good.Length / 7)
            {
                byte[] flipped = (byte[])good.Clone();
                flipped[at] ^= 0x5a;
                damaged.Add(flipped);
            }
            byte[] longer = (byte[])good.Clone();
            int lengthAt = Identified(World.SaveIdentifier).Length;
            BitConverter.GetBytes(good.Length * 4).CopyTo(longer, lengthAt);
            damaged.Add(longer);
            int refused = 0;
            foreach (byte[] content in damaged)
            {
                File.WriteAllBytes(SaveStore.GetSlotPath(1), content);
                controller.saveStore.Load(1);
                if (controller.world == before)
                {
                    ++refused;
                    Assert.AreEqual(GameController.Playing, controller.requestedState);
                }
                else
                {
                    // A flip the gzip checksum does not cover may still load a readable world.
                    before = controller.world;
                    controller.requestedState = GameController.Playing;
                }
            }
            Frame();
            Assert.GreaterOrEqual(refused, damaged.Count - 7, "every truncated or foreign image is refused");
            Assert.Greater(log.Containing("Slot 2"), damaged.Count - 8, "each refusal is logged");
            Assert.IsNotNull(controller.world);
            Assert.AreEqual(GameController.Playing, controller.state);
        }

        // A save into a slot holding another version's file keeps that file beside the slot, twice
        // in the same second too; this version's save and an empty file are simply replaced.
        [Test]
        public void ASaveMovesAnotherVersionsFileAsideInsteadOfReplacingIt()
        {
            EnterNewWorld();
            string path = SaveStore.GetSlotPath(5);
            string folder = Path.GetDirectoryName(path);
            Directory.CreateDirectory(folder);
            string pattern = Path.GetFileName(path) + ".*.other";
            foreach (string old in Directory.GetFiles(folder, pattern))
                File.Delete(old);
            var foreign = new[] { Identified("TarnholmWorldSave v0", 9, 8, 7), Identified("SomeOtherGame v1", 1, 2) };
            foreach (byte[] content in foreign)
            {
                File.WriteAllBytes(path, content);
                Assert.AreEqual(DateTime.MinValue, SaveStore.GetSlotTime(5), "another version's slot shows as empty");
                controller.saveStore.Save(5);
                CollectionAssert.AreEqual(controller.world.Save(), File.ReadAllBytes(path));
            }
            string[] kept = Directory.GetFiles(folder, pattern);
            Assert.AreEqual(2, kept.Length);
            CollectionAssert.AreEquivalent(foreign.Select(Convert.ToBase64String), kept.Select(f => Convert.ToBase64String(File.ReadAllBytes(f))));
            Assert.AreEqual(2, log.Containing("Slot 6 held a file of another version: moved to"));
            // This version's save and an empty file are replaced without a copy.
            controller.saveStore.Save(5);
            File.WriteAllBytes(path, new byte[0]);
            controller.saveStore.Save(5);
            Assert.AreEqual(2, Directory.GetFiles(folder, pattern).Length);
            foreach (string f in kept)
                File.Delete(f);
        }

        [Test]
        public void AForeignSlotLeavesTheWorldAndTheStateAsTheyWere()
        {
            EnterNewWorld();
            World before = controller.world;
            File.WriteAllBytes(SaveStore.GetSlotPath(3), Identified("SomeOtherGame v1", 1, 2, 3));
            controller.saveStore.Load(3);
            Frame();
            Assert.AreSame(before, controller.world);
            Assert.AreEqual(GameController.Playing, controller.state);
            Assert.AreEqual(1, log.Containing("Slot 4 holds no world save"));
        }

        [Test]
        public void ANewWorldIsSteppedOncePerFrameUntilItIsEntered()
        {
            controller.saveStore.New(Parameters(GameController.LoadConfiguration()));
            Assert.IsNotNull(controller.world);
            Tarnholm.Generation.WorldGenerationRunner runner = controller.saveStore.runner;
            Assert.IsNotNull(runner);
            Frame();
            Assert.AreEqual(GameController.Generating, controller.state);
            int progress = runner.GetProgress();
            int frames = 1;
            while (!runner.IsFinished() && frames < 2000)
            {
                Frame();
                ++frames;
                Assert.GreaterOrEqual(runner.GetProgress(), progress);
                progress = runner.GetProgress();
            }
            Assert.IsTrue(runner.IsFinished());
            Assert.Greater(frames, 2, "one step a frame");
            Frame();
            Frame();
            Assert.IsNull(controller.saveStore.runner);
            Assert.AreEqual(GameController.Playing, controller.state);
        }

        static int UnusedPort()
        {
            var listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            int port = ((IPEndPoint)listener.LocalEndpoint).Port;
            listener.Stop();
            return port;
        }

        [Test]
        public void AJoinToNobodyReturnsToTheMainMenu()
        {
            controller.saveStore.Join("127.0.0.1", UnusedPort());
            RunUntilState(GameController.Generating, 5);
            RunUntilState(GameController.MainMenu, 2000);
            Assert.IsNull(controller.world);
            Assert.AreEqual(1, log.Containing("Joining 127.0.0.1:"));
        }

        [Test]
        public void AJoinToAHostThatHangsUpReturnsToTheMainMenu()
        {
            var listener = new TcpListener(IPAddress.Loopback, 0);
            listener.Start();
            try
            {
                controller.saveStore.Join("127.0.0.1", ((IPEndPoint)listener.LocalEndpoint).Port);
                RunUntilState(GameController.Generating, 5);
                for (int i = 0; i < 200 && !listener.Pending(); ++i)
                {
                    Frame();
                    System.Threading.Thread.Sleep(5);
                }
                listener.AcceptTcpClient().Close();
                RunUntilState(GameController.MainMenu, 2000);
                Assert.AreEqual(1, log.Containing("Joining 127.0.0.1:"));
            }
            finally
            {
                listener.Stop();
            }
        }

        [TestCase(0, "Worlds.xml")]
        [TestCase(1, "Tiles.xml")]
        [TestCase(2, "Objects.xml")]
        [TestCase(3, "Items.xml")]
        [TestCase(4, "Generators.xml")]
        public void EachConfigurationTextGoesToItsPlaceInTheLoader(int index, string documentName)
        {
            foreach (string text in new[] { null, "", "not xml <", "<tarnholm>" })
                WithConfigFile(GameLiterals.ConfigNames[index], text, () =>
                {
                    Assert.IsNull(GameController.LoadConfiguration());
                });
            Assert.AreEqual(4, log.Containing("The world configuration was refused"));
            Assert.AreEqual(4, log.messages.FindAll(m => m.Contains(documentName)).Count, "the refusals name " + documentName);
        }

        [Test]
        public void DeeplyNestedConfigurationIsRefused()
        {
            var text = new StringBuilder(16 << 20);
            while (text.Length < (16 << 20) - 8)
                text.Append("<a>");
            WithConfigFile("Tiles", text.ToString(), () => Assert.IsNull(GameController.LoadConfiguration()));
            Assert.AreEqual(1, log.Containing("The world configuration was refused"));
        }

        static string TexturePackPath
        {
            get { return Path.Combine(Directory.GetParent(Application.dataPath.TrimEnd('/')).FullName, GameLiterals.TexturePackFile); }
        }

        Material[] TileMaterials(Texture2D atlas)
        {
            var materials = new Material[5];
            for (int i = 0; i < materials.Length; ++i)
            {
                materials[i] = Keep(new Material(Shaders.Textured));
                materials[i].mainTexture = atlas;
            }
            return materials;
        }

        [Test]
        public void ATexturePackReplacesTheAtlasOfTheFourTileMaterials()
        {
            Texture2D atlas = Keep(new Texture2D(32, 32));
            controller.tileMaterials = TileMaterials(atlas);
            var image = Keep(new Texture2D(64, 64));
            File.WriteAllBytes(TexturePackPath, image.EncodeToPNG());
            try
            {
                controller.ApplyTexturePack();
            }
            finally
            {
                File.Delete(TexturePackPath);
            }
            Texture pack = controller.tileMaterials[0].mainTexture;
            Keep(pack);
            Assert.AreEqual(64, pack.width);
            for (int i = 1; i < 4; ++i)
                Assert.AreSame(pack, controller.tileMaterials[i].mainTexture);
            Assert.AreSame(atlas, controller.tileMaterials[4].mainTexture, "the item material keeps its texture");
        }

        [Test]
        public void ATexturePackThatIsNoImageKeepsTheAtlas()
        {
            Texture2D atlas = Keep(new Texture2D(32, 32));
            controller.tileMaterials = TileMaterials(atlas);
            File.WriteAllText(TexturePackPath, "not an image");
            try
            {
                controller.ApplyTexturePack();
            }
            finally
            {
                File.Delete(TexturePackPath);
            }
            foreach (Material material in controller.tileMaterials)
                Assert.AreSame(atlas, material.mainTexture);
            Assert.AreEqual(1, log.Containing("is not an image"));
        }
    }
}
