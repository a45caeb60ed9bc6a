using System.Collections.Generic;
using System.IO;
using Tarnholm.Utils;

namespace Tarnholm.Objects
{
    /// <summary>
    /// Everything in the world that is not a tile: players, creatures, items, dynamic tiles. Its
    /// components give it behaviour and are stepped in list order by <see cref="Update"/>. Main thread
    /// only; an object whose id is -1 is not in the world (an inventory entry).
    /// </summary>
    public abstract class WorldObject
    {
        public World world;
        public Definition definition;
        // In list order; most objects have one component, so the array starts with room for one.
        WorldObjectComponent[] components;
        int componentCount;
        // components[0] while there is one, else null: the update of an object with one component (a
        // falling tile's mover) reads no array.
        WorldObjectComponent firstComponent;
        public int id;
        public Vector3 position;
        /// <summary>Euler angles in degrees.</summary>
        public Vector3 rotation;
        public byte energy;
        public bool destroyed;

        protected WorldObject(World world, Definition definition, int id)
        {
            this.world = world;
            this.definition = definition;
            this.id = id;
        }

        /// <summary>The first component of the given kind, or null.</summary>
        public T GetComponent<T>() where T : WorldObjectComponent
        {
            for (int i = 0; i < componentCount; i++)
            {
                var match = components[i] as T;
                if (match != null)
                    return match;
            }
            return null;
        }

        public void AddComponent(WorldObjectComponent component)
        {
            if (components == null)
                components = new WorldObjectComponent[1];
            else if (componentCount == components.Length)
                System.Array.Resize(ref components, componentCount * 2);
            components[componentCount++] = component;
            firstComponent = components[0];
            component.owner = this;
            component.OnAttach(this);
        }

        public void RemoveComponent(WorldObjectComponent component)
        {
            int at = components == null ? -1 : System.Array.IndexOf(components, component, 0, componentCount);
            if (at < 0)
                return;
            System.Array.Copy(components, at + 1, components, at, componentCount - at - 1);
            components[--componentCount] = null;
            firstComponent = componentCount > 0 ? components[0] : null;
            component.owner = null;
            component.OnDetach();
        }

        /// <summary>The state record of the save file: position, rotation, energy, destroyed.</summary>
        public virtual void Deserialize(BinaryReader reader)
        {
            position = BinaryStreamUtils.ReadVector3(reader);
            rotation = BinaryStreamUtils.ReadVector3(reader);
            energy = reader.ReadByte();
            destroyed = reader.ReadByte() != 0;
        }

        public virtual void Serialize(BinaryWriter writer)
        {
            BinaryStreamUtils.WriteVector3(writer, position);
            BinaryStreamUtils.WriteVector3(writer, rotation);
            writer.Write(energy);
            writer.Write(destroyed);
        }

        public virtual void Update(float deltaTime)
        {
            // Counted and read again after each step: a component may add or remove components.
            for (int i = 0; i < componentCount; i++)
                (i == 0 ? firstComponent : components[i]).Update(deltaTime);
        }

        /// <summary>Detaches every component and leaves the world.</summary>
        public virtual void Destroy()
        {
            if (components != null)
            {
                WorldObjectComponent[] detached = components;
                int count = componentCount;
                components = null;
                componentCount = 0;
                firstComponent = null;
                for (int i = 0; i < count; i++)
                {
                    detached[i].owner = null;
                    detached[i].OnDetach();
                }
            }
            world = null;
        }

        public override string ToString()
        {
            return GetType().Name + " " + id + " (" + (definition != null ? definition.name : "no definition") + ")";
        }
    }
}
