using System;
using System.Diagnostics;
using System.IO;
using System.Text.RegularExpressions;
using NUnit.Framework;
using Tarnholm.Config;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;
using Vector3 = VorelEngine.Vector3;

namespace Tarnholm.Client.Tests
{
    // The player plays Tests/play.input over the scripted runs' bundle (a flat world: grass at
    // y = 15): a new world; a walk forward with the stick; the tile picker opened from the HUD, its second tab, its first entry
    // (grass); a drag of 90 points down (pitch -45); a tap at the screen's centre; a hold there for
    // 0.7 s; the world saved in the first slot ("slot 1" on the screen, file 0). The save, read with the library, holds a grass tile where
    // the tap's ray from the saved pose named, damaged once by the hold.
    [TestFixture]
    [Category("GameRun")]
    public class GameRunTests
    {
        static string Variable(string name)
        {
            string value = Environment.GetEnvironmentVariable(name);
            if (string.IsNullOrEmpty(value))
                Assert.Ignore(name + " is not set: the player run needs the player and its bundle");
            return value;
        }

        static string Run(string player, string bundle, string input, string home)
        {
            var start = new ProcessStartInfo(player, "-batchmode -virtual-clock -bundlePath \"" + bundle +
                                             "\" -screen 854x480@1 -input \"" + input + "\" -frames 560") {
                UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true,
            };
            start.EnvironmentVariables["XDG_DATA_HOME"] = Path.Combine(home, "data");
            start.EnvironmentVariables["XDG_STATE_HOME"] = Path.Combine(home, "state");
            start.EnvironmentVariables["XDG_CONFIG_HOME"] = Path.Combine(home, "config");
            start.EnvironmentVariables["LIBGL_ALWAYS_SOFTWARE"] = "1";
            using (Process process = Process.Start(start))
            {
                var errors = process.StandardError.ReadToEndAsync();
                string output = process.StandardOutput.ReadToEnd();
                process.WaitForExit();
                Assert.AreEqual(0, process.ExitCode, "the player's status\n" + output + errors.Result);
                return output;
            }
        }

        static World LoadSave(string bundle, string slot)
        {
            var texts = new string[GameLiterals.ConfigNames.Length];
            for (int i = 0; i < texts.Length; ++i)
                texts[i] = File.ReadAllText(Path.Combine(bundle, "Config", GameLiterals.ConfigNames[i] + GameLiterals.ConfigExtension));
            WorldConfig config = new WorldConfigLoader().Load(texts[0], texts[1], texts[2], texts[3], texts[4]);
            var world = new World(null, null);
            world.Load(ClientFixture.Parameters(config), File.ReadAllBytes(slot));
            return world;
        }

        [Test]
        public void APlayerRunPlacesTheTilePickedAndDigsIt()
        {
            string player = Variable("VOREL_PLAYER");
            string bundle = Variable("VOREL_GAME_RUN_BUNDLE");
            string input = Variable("VOREL_GAME_RUN_INPUT");
            string home = Path.Combine(Path.GetTempPath(), "tarnholm-run-" + Guid.NewGuid().ToString("N"));
            try
            {
                string output = Run(player, bundle, input, home);
                StringAssert.Contains("Tarnholm: saved slot 1", output);
                Match saves = Regex.Match(output, "saves in (.*)");
                Assert.IsTrue(saves.Success, "the controller names its saves folder");
                World world = LoadSave(bundle, Path.Combine(saves.Groups[1].Value.Trim(), GameLiterals.SlotFilePrefix + "0" + GameLiterals.SlotFileSuffix));

                Player local = world.PlayerManager.LocalPlayer;
                // The stick pushed straight up for 0.6 s walked the player forward (+z) from its spawn.
                TilePosition spawn = world.Operations.GetSpawnPosition();
                Assert.AreEqual(spawn.x, local.position.x, 0.5f, "hardly a sideways step; the position " + local.position);
                Assert.Greater(local.position.z, spawn.z + 1f, "the walk; the position " + local.position);
                Assert.AreEqual(-45f, local.rotation.x, 1e-3f, "a drag of 90 points turns the pitch by 45 degrees");
                // The tap's ray from the saved pose: the eye above the player, the camera turned by
                // the stored yaw and pitch.
                Quaternion pose = Quaternion.AngleAxis(local.rotation.y, Vector3.up) * Quaternion.AngleAxis(local.rotation.x, Vector3.left);
                Vector3 forward = pose * Vector3.forward;
                LibraryVector eye = local.position + new LibraryVector(0, LocalPlayerView.EyeOffset.y, 0);
                var direction = new LibraryVector(forward.x, forward.y, forward.z);
                TileManager tiles = world.TileManager;
                TileHitInfo hit = TileUtils.RaycastTiles(tiles, eye, direction, PlayerController.RayLength, true, false);
                Assert.IsTrue(hit.hit, "the ray meets a tile");
                TilePosition placed = hit.position;
                byte grass = tiles.GetDefinitionByName("Grass").type;
                Assert.AreEqual(grass, tiles.GetTileType(placed.x, placed.y, placed.z), "the tile picked is grass");
                Assert.AreEqual(16, placed.y, "it stands on the surface at y = 15");
                Assert.AreEqual(1, tiles.GetTileEnergy(placed.x, placed.y, placed.z), "one dig of the grass's 2");

                // Without it the ray meets the ground: the tap placed against the face it names.
                tiles.SetTileType(placed.x, placed.y, placed.z, 0);
                TileHitInfo ground = TileUtils.RaycastTiles(tiles, eye, direction, PlayerController.RayLength, true, false);
                TilePosition offset = TileUtils.FaceOffset(ground.face);
                Assert.AreEqual(placed, new TilePosition(ground.position.x + offset.x, ground.position.y + offset.y, ground.position.z + offset.z));
                Assert.AreEqual(2, tiles.GetTileEnergy(ground.position.x, ground.position.y, ground.position.z), "the ground is whole");
            }
            finally
            {
                if (Directory.Exists(home))
                    Directory.Delete(home, true);
            }
        }
    }
}
