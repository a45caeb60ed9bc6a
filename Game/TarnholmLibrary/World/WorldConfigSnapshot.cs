using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm
{
    /// <summary>
    /// The part of a world's configuration that a server sends to a joining player: tile, item and
    /// object definitions and the player definition. Rebuilt from outside bytes, so it checks that the
    /// tile table is complete and numbered by index.
    /// </summary>
    public class WorldConfigSnapshot : ISerializable, IValidatedRecord
    {
        public TileDefinition[] tileDefinitions;
        public ItemDefinition[] itemDefinitions;
        public ObjectDefinition[] objectDefinitions;
        public PlayerDefinition playerDefinition;

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeObjectArray(ref tileDefinitions, "tileDefinitions");
            serializer.SerializeObjectArray(ref itemDefinitions, "itemDefinitions");
            serializer.SerializeObjectArray(ref objectDefinitions, "objectDefinitions");
            serializer.SerializeObject(ref playerDefinition, "playerDefinition");
        }

        public void Validate()
        {
            if (tileDefinitions == null || tileDefinitions.Length == 0 || tileDefinitions.Length > TileDefinition.MaxDefinitions)
                throw new TaggedFormatException("the configuration holds no usable tile table");
            for (int i = 0; i < tileDefinitions.Length; i++)
                if (tileDefinitions[i] == null || tileDefinitions[i].type != i)
                    throw new TaggedFormatException("tile definition " + i + " is missing or carries another type");
            if (itemDefinitions == null || objectDefinitions == null)
                throw new TaggedFormatException("the configuration lacks its item or object definitions");
            foreach (ItemDefinition item in itemDefinitions)
                if (item == null || item.name == null)
                    throw new TaggedFormatException("the configuration holds an unnamed item definition");
            foreach (ObjectDefinition kind in objectDefinitions)
                if (kind == null || kind.name == null)
                    throw new TaggedFormatException("the configuration holds an unnamed object definition");
        }
    }
}
