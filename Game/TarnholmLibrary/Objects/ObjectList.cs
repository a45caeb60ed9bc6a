using System.Collections.Generic;
using System.IO;
using Tarnholm.Tiles;

namespace Tarnholm.Objects
{
    /// <summary>One stack of an inventory: an item standing for its definition, and how many there are.</summary>
    public sealed class ObjectListEntry
    {
        public WorldObject item;
        /// <summary>Saved and restored for the game; the library does not use it.</summary>
        public int data;
        public int count;

        public ObjectListEntry(WorldObject item, int data, int count)
        {
            this.item = item;
            this.data = data;
            this.count = count;
        }
    }

    /// <summary>
    /// A player's inventory. Entries are keyed by their item's definition object; the items are
    /// objects with id -1 that are never stepped (a detached dynamic tile stands for a tile type).
    /// </summary>
    public sealed class ObjectList
    {
        public readonly WorldObject owner;
        public readonly List<ObjectListEntry> entries = new List<ObjectListEntry>();

        public ObjectList(WorldObject owner)
        {
            this.owner = owner;
        }

        /// <summary>Adds one of the item's definition, stacking onto an existing entry.</summary>
        public bool Add(WorldObject item)
        {
            ObjectListEntry entry = Find(item.definition);
            if (entry != null)
                entry.count++;
            else
                entries.Add(new ObjectListEntry(item, 0, 1));
            return true;
        }

        public ObjectListEntry Find(Definition definition)
        {
            foreach (ObjectListEntry entry in entries)
                if (entry.item.definition == definition)
                    return entry;
            return null;
        }

        public bool ContainsDefinition(Definition definition)
        {
            return Find(definition) != null;
        }

        /// <summary>Takes count of the definition, from the entries in list order; true when all were there.</summary>
        public bool Remove(Definition definition, int count)
        {
            ObjectListEntry entry;
            while (count > 0 && (entry = Find(definition)) != null)
            {
                int had = entry.count;
                entry.count = had < count ? 0 : had - count;
                if (entry.count == 0)
                    entries.Remove(entry);
                count -= had;
            }
            return count <= 0;
        }

        public void Save(BinaryWriter writer)
        {
            writer.Write(entries.Count);
            foreach (ObjectListEntry entry in entries)
            {
                writer.Write(entry.item.definition.name);
                writer.Write(entry.data);
                writer.Write(entry.count);
                entry.item.Serialize(writer);
            }
        }

        /// <summary>Replaces the entries with the saved ones; an unknown definition name is a format error.</summary>
        public void Load(BinaryReader reader)
        {
            entries.Clear();
            World world = owner.world;
            int count = reader.ReadInt32();
            if (count < 0)
                throw new WorldFormatException("negative inventory entry count " + count);
            for (int i = 0; i < count; i++)
            {
                string name = reader.ReadString();
                int data = reader.ReadInt32();
                int amount = reader.ReadInt32();
                WorldObject item;
                TileDefinition tile = world.TileManager.GetDefinitionByName(name);
                if (tile != null)
                    item = new DynamicTile(world, tile, -1);
                else
                {
                    ItemDefinition definition = world.ObjectManager.GetDefinitionByName(name);
                    if (definition == null)
                        throw new WorldFormatException("inventory entry names the unknown definition '" + name + "'");
                    item = WorldObjectManager.MakeItem(world, definition, -1);
                }
                item.Deserialize(reader);
                entries.Add(new ObjectListEntry(item, data, amount));
            }
        }
    }
}
