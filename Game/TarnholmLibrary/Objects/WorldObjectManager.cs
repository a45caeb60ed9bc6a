using System;
using System.Collections.Generic;
using System.IO;
using Tarnholm.Utils;

namespace Tarnholm.Objects
{
    /// <summary>
    /// Creates, steps, removes, saves and loads the item objects of one world, and tells the game's
    /// object-view listener about them. Main thread only: a removal asked for while <see cref="Update"/>
    /// walks the objects (an item removing itself) is carried out at the end of that update.
    /// </summary>
    public sealed class WorldObjectManager
    {
        readonly World world;
        ItemDefinition[] definitions = new ItemDefinition[0];
        readonly List<WorldObject> objects = new List<WorldObject>();
        readonly List<WorldObject> pendingRemovals = new List<WorldObject>();
        bool updating;

        public WorldObjectManager(World world)
        {
            this.world = world;
        }

        public void SetDefinitions(ItemDefinition[] items)
        {
            definitions = items ?? new ItemDefinition[0];
        }

        public ItemDefinition[] GetDefinitions()
        {
            return definitions;
        }

        public ItemDefinition GetDefinitionByName(string name)
        {
            foreach (ItemDefinition definition in definitions)
                if (definition != null && string.Equals(definition.name, name, StringComparison.Ordinal))
                    return definition;
            return null;
        }

        public int Count { get { return objects.Count; } }

        /// <summary>An item object of the definition without components (a kind-2 definition gives a tile item).</summary>
        public static ItemObject MakeItem(World world, ItemDefinition definition, int id)
        {
            if (definition.kind == DefinitionKind.TileItem)
                return new TileItemObject(world, (TileItemDefinition)definition, id);
            return new ItemObject(world, definition, id);
        }

        /// <summary>A launched item at (x, y, z) with its three components; notify tells the view listener.</summary>
        public WorldObject CreateObject(ItemDefinition definition, int id, float x, float y, float z, bool notify)
        {
            ItemObject item = MakeItem(world, definition, id);
            item.position = new Vector3(x, y, z);
            var physics = new ItemPhysicsComponent();
            physics.Launch();
            item.AddComponent(physics);
            item.AddComponent(new PickupComponent());
            item.AddComponent(new DespawnTimerComponent());
            objects.Add(item);
            if (notify && world.ObjectViewListener != null)
                world.ObjectViewListener.ObjectCreated(item);
            return item;
        }

        public void RemoveObject(WorldObject item)
        {
            if (updating)
            {
                pendingRemovals.Add(item);
                return;
            }
            if (item.destroyed)
                return;
            item.destroyed = true;
            objects.Remove(item);
            if (world.ObjectViewListener != null)
                world.ObjectViewListener.ObjectRemoved(item);
            item.Destroy();
        }

        public WorldObject[] GetObjects()
        {
            return objects.ToArray();
        }

        public void Update(float deltaTime)
        {
            updating = true;
            try
            {
                for (int i = 0; i < objects.Count; i++)
                    objects[i].Update(deltaTime);
            }
            finally
            {
                updating = false;
            }
            if (pendingRemovals.Count == 0)
                return;
            WorldObject[] removals = pendingRemovals.ToArray();
            pendingRemovals.Clear();
            foreach (WorldObject item in removals)
                RemoveObject(item);
        }

        /// <summary>Ends every object without telling the listener.</summary>
        public void Clear()
        {
            foreach (WorldObject item in objects)
                item.Destroy();
            objects.Clear();
            pendingRemovals.Clear();
        }

        /// <summary>The object section of the save file.</summary>
        public void Save(BinaryWriter writer)
        {
            writer.Write(objects.Count);
            foreach (WorldObject item in objects)
            {
                writer.Write(item.definition.name);
                writer.Write(item.id);
                BinaryStreamUtils.WriteVector3(writer, item.position);
                item.Serialize(writer);
            }
        }

        /// <summary>Recreates the saved objects (launched again); an unknown definition name is a format error.</summary>
        public void Load(BinaryReader reader)
        {
            int count = reader.ReadInt32();
            if (count < 0)
                throw new WorldFormatException("negative object count " + count);
            for (int i = 0; i < count; i++)
            {
                string name = reader.ReadString();
                int id = reader.ReadInt32();
                Vector3 position = BinaryStreamUtils.ReadVector3(reader);
                ItemDefinition definition = GetDefinitionByName(name);
                if (definition == null)
                    throw new WorldFormatException("saved object " + id + " names the unknown item definition '" + name + "'");
                WorldObject item = CreateObject(definition, id, position.x, position.y, position.z, false);
                item.Deserialize(reader);
                if (world.ObjectViewListener != null)
                    world.ObjectViewListener.ObjectCreated(item);
            }
        }
    }
}
