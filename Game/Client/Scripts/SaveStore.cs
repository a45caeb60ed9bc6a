using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.IO;
using Tarnholm.Operations;
using VorelEngine;

namespace Tarnholm.Client
{
    // Starts, loads, joins and saves worlds for the controller; the only place a World is made. Save
    // slots are files in the persistent-data folder holding one world save image each.
    public sealed class SaveStore
    {
        public readonly GameController controller;
        // The runner of the world being generated or joined; null when nothing is generated.
        public WorldGenerationRunner runner;

        static readonly Dictionary<int, DateTime> slotTimes = new Dictionary<int, DateTime>();
        static readonly byte[] identifier = Encoding.UTF8.GetBytes(World.SaveIdentifier);

        public SaveStore(GameController controller)
        {
            this.controller = controller;
        }

        public static string GetSlotPath(int slot)
        {
            return Path.Combine(Application.persistentDataPath,
                GameLiterals.SlotFilePrefix + slot.ToString(CultureInfo.InvariantCulture) + GameLiterals.SlotFileSuffix);
        }

        // The time of the slot's save, or DateTime.MinValue when it holds no world save.
        public static DateTime GetSlotTime(int slot)
        {
            DateTime time;
            if (slotTimes.TryGetValue(slot, out time))
                return time;
            time = DateTime.MinValue;
            string path = GetSlotPath(slot);
            try
            {
                if (File.Exists(path))
                {
                    using (var file = new FileStream(path, FileMode.Open, FileAccess.Read))
                        if (StartsWithIdentifier(file))
                            time = File.GetLastWriteTime(path);
                }
            }
            catch (Exception e)
            {
                Debug.Log("Slot " + (slot + 1) + " could not be read: " + e.Message);
            }
            slotTimes[slot] = time;
            return time;
        }

        // Every slot's time is read again at its next use.
        public static void ClearSlotTimes()
        {
            slotTimes.Clear();
        }

        // Whether the stream starts with the world save's length-prefixed identification; reads at
        // most the identification's own length, whatever length the stream claims.
        static bool StartsWithIdentifier(Stream stream)
        {
            int length = 0;
            for (int shift = 0; ; shift += 7)
            {
                int b = stream.ReadByte();
                if (b < 0 || shift > 28)
                    return false;
                length |= (b & 0x7f) << shift;
                if ((b & 0x80) == 0)
                    break;
            }
            if (length != identifier.Length)
                return false;
            for (int i = 0; i < identifier.Length; ++i)
                if (stream.ReadByte() != identifier[i])
                    return false;
            return true;
        }

        // Loads the slot's world in place of the current one. A missing slot, a file that is not a
        // world save or one the library refuses leave the current world and state as they were.
        public void Load(int slot)
        {
            string path = GetSlotPath(slot);
            if (!File.Exists(path))
                return;
            byte[] image;
            try
            {
                image = File.ReadAllBytes(path);
            }
            catch (Exception e)
            {
                Debug.Log("Slot " + (slot + 1) + " could not be read: " + e.Message);
                return;
            }
            using (var head = new MemoryStream(image, false))
                if (!StartsWithIdentifier(head))
                {
                    Debug.Log("Slot " + (slot + 1) + " holds no world save: " + path);
                    return;
                }
            WorldConfig config = GameController.LoadConfiguration();
            if (config == null)
                return;
            var parameters = new WorldCreationParameters {
                tileDefinitions = config.tileDefinitions,
                itemDefinitions = config.itemDefinitions,
                objectDefinitions = config.objectDefinitions,
                playerDefinition = config.playerDefinition,
            };
            // The new world's object announcements wait until the old world and its views are gone.
            var views = new HeldObjectViews();
            var loaded = new World(views, controller.tileEffectListener);
            try
            {
                loaded.Load(parameters, image);
            }
            catch (Exception e)
            {
                Debug.Log("Slot " + (slot + 1) + " could not be loaded: " + e.Message);
                return;
            }
            controller.ClearWorld();
            controller.ApplyTexturePack();
            controller.world = loaded;
            views.Release(controller.objectViewFactory);
            controller.worldModeValue = config.playerDefinition;
            runner = null;
            if (controller.sky != null)
                controller.sky.SetUp(loaded.GeneratorSettings);
            controller.requestedState = GameController.Generating;
            GameController.LogToConsole("loaded slot " + (slot + 1) + ": a world of " + loaded.SizeX + " x " +
                                        loaded.SizeY + " x " + loaded.SizeZ + " tiles");
        }

        // A slot file that is not this version's world save (another version's, another program's)
        // shows as an empty slot; before a save replaces it, it is moved beside the slot under a name
        // with the time, so that the other world is never lost unseen. An empty file holds nothing.
        static void MoveAsideForeignSave(int slot, string path)
        {
            if (!File.Exists(path))
                return;
            using (var file = new FileStream(path, FileMode.Open, FileAccess.Read))
                if (file.Length == 0 || StartsWithIdentifier(file))
                    return;
            string stamp = DateTime.UtcNow.ToString("yyyyMMdd-HHmmss", CultureInfo.InvariantCulture);
            string aside = path + "." + stamp + ".other";
            for (int n = 2; File.Exists(aside); ++n)
                aside = path + "." + stamp + "-" + n.ToString(CultureInfo.InvariantCulture) + ".other";
            File.Move(path, aside);
            Debug.Log("Slot " + (slot + 1) + " held a file of another version: moved to " + aside);
        }

        // Writes the current world into the slot through a temporary file, so a failed write keeps
        // the slot's previous save.
        public void Save(int slot)
        {
            try
            {
                if (controller.world == null)
                {
                    Debug.Log("There is no world to save");
                    return;
                }
                byte[] image = controller.world.Save();
                string path = GetSlotPath(slot);
                Directory.CreateDirectory(Path.GetDirectoryName(path));
                MoveAsideForeignSave(slot, path);
                AtomicFile.WriteAllBytes(path, image);
                GameController.LogToConsole("saved slot " + (slot + 1) + " (" + image.Length + " bytes)");
            }
            catch (Exception e)
            {
                Debug.Log("Slot " + (slot + 1) + " could not be saved: " + e.Message);
            }
            finally
            {
                ClearSlotTimes();
            }
        }

        // Joins another player's world through the generation screen.
        public void Join(string host, int port)
        {
            controller.ClearWorld();
            WorldConfig config = GameController.LoadConfiguration();
            var generator = new JoinWorldGenerator(this, host, port, config != null ? config.sizePresets : null);
            runner = new WorldGenerationRunner(generator, null);
            controller.requestedState = GameController.Generating;
        }

        // Generates a new world; the controller steps the runner once per frame.
        public void New(WorldCreationParameters parameters)
        {
            controller.ClearWorld();
            controller.ApplyTexturePack();
            controller.worldModeValue = parameters.playerDefinition;
            var created = new World(controller.objectViewFactory, controller.tileEffectListener);
            controller.world = created;
            try
            {
                runner = created.Create(parameters);
            }
            catch (Exception e)
            {
                Debug.Log("The world could not be created: " + e.Message);
                controller.ClearWorld();
                return;
            }
            if (controller.sky != null)
                controller.sky.SetUp(created.GeneratorSettings);
            controller.requestedState = GameController.Generating;
        }
    }
}
