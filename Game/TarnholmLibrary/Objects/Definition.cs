using Tarnholm.Serialization;

namespace Tarnholm.Objects
{
    /// <summary>What a configuration record describes; a fresh record of each subclass has its own kind.</summary>
    public enum DefinitionKind
    {
        Tile = 0,
        Item = 1,
        TileItem = 2,
        Object = 3,
    }

    /// <summary>
    /// Base of the named configuration records (tiles, items, tile items, object kinds). Built once
    /// from the configuration and shared read-only by every world made from it; saves and messages
    /// refer to a record by its name.
    /// </summary>
    public class Definition : ISerializable
    {
        public DefinitionKind kind;
        public string name;
        public string description;
        /// <summary>Energy of a fresh tile of this kind; 15 makes a tile indestructible.</summary>
        public int energy;

        public virtual void Serialize(Serializer serializer)
        {
            serializer.SerializeEnum(ref kind, "kind");
            serializer.SerializeString(ref name, "name");
            serializer.SerializeString(ref description, "description");
            serializer.SerializeInt(ref energy, "energy");
        }

        public override string ToString()
        {
            return kind + " " + name;
        }
    }
}
