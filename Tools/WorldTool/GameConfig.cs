using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using Tarnholm;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Operations;

namespace WorldTool
{
    /// <summary>
    /// What the configuration-driven commands share: finding and loading the game's five documents,
    /// choosing the presets from the options, generating with the progress bar, option and game-mode
    /// lookups, and culture-invariant console output. A missing or broken
    /// configuration is an <see cref="ArgumentException"/> that Main reports.
    /// </summary>
    static class GameConfig
    {
        /// <summary>The folder given by --config, else Game/Client/Config found upward from the working and the tool's folders.</summary>
        public static string FindFolder(Dictionary<string, string> options)
        {
            string folder = Option(options, "config", null);
            if (folder != null)
            {
                if (!File.Exists(Path.Combine(folder, WorldConfigLoader.DocumentNames[0])))
                    throw new ArgumentException("no configuration in " + Path.GetFullPath(folder) + " (" +
                        string.Join(", ", WorldConfigLoader.DocumentNames) + " expected)");
                return folder;
            }
            foreach (string start in new[] { Directory.GetCurrentDirectory(), AppDomain.CurrentDomain.BaseDirectory })
                for (string dir = Path.GetFullPath(start); !string.IsNullOrEmpty(dir); dir = Path.GetDirectoryName(dir))
                {
                    string candidate = Path.Combine(dir, Path.Combine("Game", Path.Combine("Client", "Config")));
                    if (File.Exists(Path.Combine(candidate, WorldConfigLoader.DocumentNames[0])))
                        return candidate;
                }
            throw new ArgumentException("the game's configuration (Game/Client/Config) was not found; pass --config DIR");
        }

        /// <summary>Loads the five documents of the folder.</summary>
        public static WorldConfig Load(string folder)
        {
            var texts = new string[WorldConfigLoader.DocumentNames.Length];
            for (int i = 0; i < texts.Length; i++)
            {
                string path = Path.Combine(folder, WorldConfigLoader.DocumentNames[i]);
                if (!File.Exists(path))
                    throw new ArgumentException("configuration document " + Path.GetFullPath(path) + " is missing");
                texts[i] = File.ReadAllText(path);
            }
            try
            {
                return new WorldConfigLoader().Load(texts[0], texts[1], texts[2], texts[3], texts[4]);
            }
            catch (WorldConfigException e)
            {
                throw new ArgumentException("configuration: " + e.Message);
            }
        }

        /// <summary>
        /// The creation parameters of "--preset NAME [--size NAME] [--day NAME]": the generator preset of that
        /// name (<paramref name="defaultPreset"/> when the option is absent; null makes it required), the size
        /// preset named by --size, else the one named like the generator preset, else the first; the day cycle
        /// named by --day, else the first.
        /// </summary>
        public static WorldCreationParameters Parameters(WorldConfig config, Dictionary<string, string> options,
            string command, string defaultPreset, GameModeEntry mode)
        {
            string presetName = Option(options, "preset", defaultPreset);
            if (presetName == null)
                throw new ArgumentException(command + " needs --preset NAME (" + Names(config.generatorPresets, p => p.name) + ")");
            GeneratorPreset preset = config.FindGeneratorPreset(presetName);
            if (preset == null)
                throw new ArgumentException("unknown generator preset '" + presetName + "' (" + Names(config.generatorPresets, p => p.name) + ")");
            WorldSizePreset size = config.FindSizePreset(Option(options, "size", presetName)) ??
                (options.ContainsKey("size") ? null : config.sizePresets[0]);
            if (size == null)
                throw new ArgumentException("unknown size preset '" + options["size"] + "' (" + Names(config.sizePresets, p => p.name) + ")");
            string dayName = Option(options, "day", null);
            DayCycleDefinition day = dayName == null ? config.dayCycles[0] : config.FindDayCycle(dayName);
            if (day == null)
                throw new ArgumentException("unknown day cycle '" + dayName + "' (" + Names(config.dayCycles, c => c.name) + ")");
            return new WorldCreationParameters
            {
                sizePreset = size,
                dayCycle = day,
                generatorPreset = preset,
                tileDefinitions = config.tileDefinitions,
                itemDefinitions = config.itemDefinitions,
                objectDefinitions = config.objectDefinitions,
                playerDefinition = config.playerDefinition,
                gameMode = mode,
            };
        }

        /// <summary>Creates the world and runs its generation to the end, one runner step per frame, drawing the progress bar; returns the frame count.</summary>
        public static int Generate(World world, WorldCreationParameters parameters, int width)
        {
            WorldGenerationRunner runner = world.Create(parameters);
            int frames = 1;
            while (!runner.Step())
            {
                frames++;
                DrawProgress(runner.GetProgress(), runner.ToString(), width);
            }
            DrawProgress(runner.GetProgress(), runner.ToString(), width);
            Console.WriteLine();
            return frames;
        }

        public static string Names<T>(T[] items, Func<T, string> name)
        {
            return string.Join(", ", Array.ConvertAll(items, i => name(i)));
        }

        public static string Option(Dictionary<string, string> options, string name, string fallback)
        {
            string value;
            return options.TryGetValue(name, out value) ? value : fallback;
        }

        /// <summary>The game mode of that name in any letter case.</summary>
        public static GameModeEntry FindMode(string name)
        {
            var names = new List<string>();
            foreach (GameModeEntry entry in GameModeEntry.GetAll())
            {
                if (string.Equals(entry.name, name, StringComparison.OrdinalIgnoreCase))
                    return entry;
                names.Add(entry.name);
            }
            throw new ArgumentException("unknown game mode '" + name + "' (" + string.Join(", ", names) + ")");
        }

        /// <summary>One line, numbers formatted with the invariant culture whatever the machine's locale.</summary>
        public static void Print(string format, params object[] args)
        {
            Console.WriteLine(string.Format(CultureInfo.InvariantCulture, format, args));
        }

        /// <summary>The progress bar of the generation runner, redrawn in place.</summary>
        public static void DrawProgress(int percent, string phase, int width)
        {
            int filled = Math.Max(0, Math.Min(width, percent * width / 100));
            Console.Write(string.Format(CultureInfo.InvariantCulture, "\r[{0}{1}] {2,3}% {3,-28}",
                new string('#', filled), new string('.', width - filled), percent, phase));
        }
    }
}
