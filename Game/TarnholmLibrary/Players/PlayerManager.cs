using System;
using System.Collections.Generic;
using System.IO;
using Tarnholm.Objects;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Players
{
    /// <summary>
    /// Keeps every player and creature of one world, knows the local player, steps them each frame,
    /// saves and loads them and answers whether an actor stands in a cell. Main thread only.
    /// </summary>
    public sealed class PlayerManager
    {
        /// <summary>Name of the object definition of this device's player (a configuration text).</summary>
        public const string LocalPlayerDefinitionName = "Player";
        /// <summary>Name of the object definition of players on other devices.</summary>
        public const string RemotePlayerDefinitionName = "RemotePlayer";

        readonly World world;
        ObjectDefinition[] definitions = new ObjectDefinition[0];
        Player localPlayer;
        readonly List<Actor> players = new List<Actor>();

        public PlayerManager(World world)
        {
            this.world = world;
        }

        public Player LocalPlayer { get { return localPlayer; } }

        public int Count { get { return players.Count; } }

        public void SetDefinitions(ObjectDefinition[] objectDefinitions)
        {
            definitions = objectDefinitions ?? new ObjectDefinition[0];
        }

        public ObjectDefinition[] GetDefinitions()
        {
            return definitions;
        }

        public ObjectDefinition GetDefinitionByName(string name)
        {
            foreach (ObjectDefinition definition in definitions)
                if (definition != null && string.Equals(definition.name, name, StringComparison.Ordinal))
                    return definition;
            return null;
        }

        /// <summary>
        /// A player for the local or remote player definition (the local one becomes <see cref="LocalPlayer"/>),
        /// else a wandering creature; null for a null definition.
        /// </summary>
        public Actor CreatePlayer(ObjectDefinition definition, int id, float x, float y, float z, bool notify)
        {
            if (definition == null)
                return null;
            Actor actor;
            if (definition.name == LocalPlayerDefinitionName)
            {
                localPlayer = new Player(world, definition, id);
                actor = localPlayer;
            }
            else if (definition.name == RemotePlayerDefinitionName)
                actor = new Player(world, definition, id);
            else
            {
                actor = new Actor(world, definition, id);
                actor.AddComponent(new WanderComponent());
            }
            actor.position = new Vector3(x, y, z);
            players.Add(actor);
            if (notify && world.ObjectViewListener != null)
                world.ObjectViewListener.ObjectCreated(actor);
            return actor;
        }

        public void RemovePlayer(Actor actor)
        {
            actor.Destroy();
            players.Remove(actor);
            if (world.ObjectViewListener != null)
                world.ObjectViewListener.ObjectRemoved(actor);
        }

        public Actor FindPlayerById(int id)
        {
            foreach (Actor actor in players)
                if (actor.id == id)
                    return actor;
            return null;
        }

        public Actor[] GetPlayers()
        {
            return players.ToArray();
        }

        public void Update(float deltaTime)
        {
            for (int i = 0; i < players.Count; i++)
                players[i].Update(deltaTime);
        }

        public void Clear()
        {
            foreach (Actor actor in players)
                actor.Destroy();
            players.Clear();
            localPlayer = null;
        }

        /// <summary>True when the cell overlaps the body box of any actor (creatures included).</summary>
        public bool IsTileOccupiedByPlayer(int x, int y, int z)
        {
            // Asked by every falling tile's step: an index loop, no enumerator.
            for (int i = 0; i < players.Count; i++)
            {
                Actor actor = players[i];
                TilePosition lo = TileUtils.RoundToTilePosition(actor.position - new Vector3(0.25f, 0.25f, 0.25f));
                TilePosition hi = TileUtils.RoundToTilePosition(actor.position + new Vector3(0.25f, 1.25f, 0.25f));
                if (lo.x <= x && x <= hi.x && lo.y <= y && y <= hi.y && lo.z <= z && z <= hi.z)
                    return true;
            }
            return false;
        }

        /// <summary>The player section of the save file.</summary>
        public void Save(BinaryWriter writer)
        {
            writer.Write(players.Count);
            foreach (Actor actor in players)
            {
                writer.Write(actor.definition.name);
                writer.Write(actor.id);
                BinaryStreamUtils.WriteVector3(writer, actor.position);
                actor.Serialize(writer);
            }
        }

        /// <summary>Recreates the saved actors; an actor whose definition is unknown is a format error.</summary>
        public void Load(BinaryReader reader)
        {
            int count = reader.ReadInt32();
            if (count < 0)
                throw new WorldFormatException("negative actor count " + count);
            for (int i = 0; i < count; i++)
            {
                string name = reader.ReadString();
                int id = reader.ReadInt32();
                Vector3 position = BinaryStreamUtils.ReadVector3(reader);
                Actor actor = CreatePlayer(GetDefinitionByName(name), id, position.x, position.y, position.z, false);
                if (actor == null)
                    throw new WorldFormatException("saved actor " + id + " names the unknown object definition '" + name + "'");
                actor.Deserialize(reader);
                if (world.ObjectViewListener != null)
                    world.ObjectViewListener.ObjectCreated(actor);
            }
        }
    }
}
