using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Objects
{
    /// <summary>The visual resource of an item or an object part; the library only stores it for the game.</summary>
    public class VisualDefinition : ISerializable
    {
        public const string DefaultMaterial = "Default";

        public string resource;
        public string material = DefaultMaterial;
        public Vector3 offset;
        public int size = 16;
        public int count = 1;

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeVector3(ref offset, "offset");
            serializer.SerializeString(ref resource, "resource");
            serializer.SerializeInt(ref size, "size");
            serializer.SerializeString(ref material, "material");
            serializer.SerializeInt(ref count, "count");
        }
    }

    /// <summary>An item that can lie in the world as an object and be carried in an inventory.</summary>
    public class ItemDefinition : Definition
    {
        public VisualDefinition visual;
        /// <summary>Kept, saved and loaded for the game; the library does not use it.</summary>
        public int itemValue;
        /// <summary>Damage done to a tile the item is used on.</summary>
        public int damage;
        /// <summary>Using the item sets a flammable tile burning.</summary>
        public bool ignites;

        public ItemDefinition()
        {
            kind = DefinitionKind.Item;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeObject(ref visual, "visual");
            serializer.SerializeInt(ref itemValue, "itemValue");
            serializer.SerializeInt(ref damage, "damage");
            serializer.SerializeBool(ref ignites, "ignites");
        }
    }

    /// <summary>An item standing for a tile type: picking it up puts that tile type into the inventory.</summary>
    public class TileItemDefinition : ItemDefinition
    {
        public TileDefinition tileDefinition;

        public TileItemDefinition()
        {
            kind = DefinitionKind.TileItem;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeObject(ref tileDefinition, "tileDefinition");
        }
    }

    /// <summary>One visible part of an object kind, placed relative to the object.</summary>
    public class ObjectPartDefinition : ISerializable
    {
        public string name;
        public Vector3 position;
        /// <summary>Local Euler angles in degrees.</summary>
        public Vector3 rotation;
        public VisualDefinition visual;

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeString(ref name, "name");
            serializer.SerializeVector3(ref position, "position");
            serializer.SerializeVector3(ref rotation, "rotation");
            serializer.SerializeObject(ref visual, "visual");
        }
    }

    /// <summary>A kind of world object with a body: players and creatures are made from these.</summary>
    public class ObjectDefinition : Definition, IValidatedRecord
    {
        /// <summary>Largest body extent accepted per axis, in tiles.</summary>
        public const int MaxExtent = 64;

        /// <summary>Extent in tiles; the body's centre is at half its height.</summary>
        public TilePosition size;
        public ObjectPartDefinition[] parts;

        public ObjectDefinition()
        {
            kind = DefinitionKind.Object;
        }

        public override void Serialize(Serializer serializer)
        {
            base.Serialize(serializer);
            serializer.SerializeTilePosition(ref size, "size");
            serializer.SerializeObjectArray(ref parts, "parts");
        }

        /// <summary>Movement reads the height from the size: every extent must be 1 to <see cref="MaxExtent"/>.</summary>
        public void Validate()
        {
            if (size.x < 1 || size.y < 1 || size.z < 1 || size.x > MaxExtent || size.y > MaxExtent || size.z > MaxExtent)
                throw new TaggedFormatException("object definition '" + name + "' has the unusable size " + size);
        }
    }
}
