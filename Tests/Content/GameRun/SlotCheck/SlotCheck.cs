using System;
using System.Globalization;
using System.IO;
using Tarnholm;
using Tarnholm.Config;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.GameRun
{
    /// <summary>
    /// Reads a game's save slot with the voxel library and prints what the scripted runs check:
    /// "size X Y Z", "pose X Y Z PITCH YAW" (the local player's position and stored angles), "spawn X Y Z"
    /// and "hit X Y Z NAME ENERGY" (the tile the player's tile ray meets from the stored pose: the eye
    /// 1.25 above the position, 10 units long, as the game casts it), or "hit none".
    /// usage: GameRunSlotCheck.exe &lt;configuration folder&gt; &lt;slot file&gt;
    /// Status 0 when the slot loads, 1 with the reason when it does not, 2 on a usage error.
    /// </summary>
    static class SlotCheck
    {
        static readonly string[] ConfigNames = { "Worlds", "Tiles", "Objects", "Items", "Generators" };
        const float EyeHeight = 1.25f;
        const float RayLength = 10f;

        static int Main(string[] args)
        {
            if (args.Length != 2)
            {
                Console.Error.WriteLine("usage: GameRunSlotCheck.exe <configuration folder> <slot file>");
                return 2;
            }
            try
            {
                var texts = new string[ConfigNames.Length];
                for (int i = 0; i < texts.Length; ++i)
                    texts[i] = File.ReadAllText(Path.Combine(args[0], ConfigNames[i] + ".xml"));
                WorldConfig config = new WorldConfigLoader().Load(texts[0], texts[1], texts[2], texts[3], texts[4]);
                var parameters = new WorldCreationParameters {
                    sizePreset = config.sizePresets[0],
                    dayCycle = config.dayCycles[0],
                    generatorPreset = config.generatorPresets[0],
                    tileDefinitions = config.tileDefinitions,
                    itemDefinitions = config.itemDefinitions,
                    objectDefinitions = config.objectDefinitions,
                    playerDefinition = config.playerDefinition,
                    gameMode = GameModeEntry.GetAll()[0],
                };
                var world = new World(null, null);
                world.Load(parameters, File.ReadAllBytes(args[1]));
                Print("size {0} {1} {2}", world.SizeX, world.SizeY, world.SizeZ);

                Player local = world.PlayerManager.LocalPlayer;
                if (local == null)
                    throw new InvalidDataException("the save holds no local player");
                Print("pose {0} {1} {2} {3} {4}", local.position.x, local.position.y, local.position.z,
                      local.rotation.x, local.rotation.y);
                TilePosition spawn = world.Operations.GetSpawnPosition();
                Print("spawn {0} {1} {2}", spawn.x, spawn.y, spawn.z);

                // The camera turned by the stored yaw about up, then by the pitch about left.
                double pitch = local.rotation.x * Math.PI / 180.0, yaw = local.rotation.y * Math.PI / 180.0;
                var direction = new Vector3((float)(Math.Cos(pitch) * Math.Sin(yaw)), (float)Math.Sin(pitch),
                                            (float)(Math.Cos(pitch) * Math.Cos(yaw)));
                Vector3 eye = local.position + new Vector3(0, EyeHeight, 0);
                TileManager tiles = world.TileManager;
                TileHitInfo hit = TileUtils.RaycastTiles(tiles, eye, direction, RayLength, true, false);
                if (!hit.hit)
                {
                    Print("hit none");
                    return 0;
                }
                TilePosition at = hit.position;
                TileDefinition definition = tiles.GetDefinition(tiles.GetTileType(at.x, at.y, at.z));
                Print("hit {0} {1} {2} {3} {4}", at.x, at.y, at.z, definition != null ? definition.name : "none",
                      tiles.GetTileEnergy(at.x, at.y, at.z));
                return 0;
            }
            catch (Exception e) when (e is IOException || e is InvalidDataException || e is FormatException ||
                                      e is UnauthorizedAccessException || e is ArgumentException)
            {
                Console.Error.WriteLine("GameRunSlotCheck: " + args[1] + ": " + e.Message);
                return 1;
            }
        }

        static void Print(string format, params object[] values)
        {
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture, format, values));
        }
    }
}
