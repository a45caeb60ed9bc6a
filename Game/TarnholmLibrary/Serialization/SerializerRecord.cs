using System.Collections.Generic;

namespace Tarnholm.Serialization
{
    /// <summary>
    /// One object body as parsed from a tagged image, before any instance exists. Field values are
    /// boxed int, byte, float, string, Vector3, TilePosition, bool, byte[], int[],
    /// SerializerRecord[] (elements may be null), a nested SerializerRecord, or null.
    /// A back-reference yields the same record instance.
    /// </summary>
    public sealed class SerializerRecord
    {
        public readonly string TypeName;
        public readonly int Id;
        public readonly Dictionary<string, object> Fields = new Dictionary<string, object>();

        public SerializerRecord(string typeName, int id)
        {
            TypeName = typeName;
            Id = id;
        }
    }
}
