using System.IO;
using Tarnholm.Generation;
using Tarnholm.Tiles;

namespace Tarnholm.Utils
{
    /// <summary>
    /// How the library's value types are stored in its little-endian binary streams (saves and
    /// transfer images). Strings carry a 7-bit-group length and UTF-8 bytes.
    /// </summary>
    public static class BinaryStreamUtils
    {
        public static void WriteVector3(BinaryWriter writer, Vector3 v)
        {
            writer.Write(v.x);
            writer.Write(v.y);
            writer.Write(v.z);
        }

        public static Vector3 ReadVector3(BinaryReader reader)
        {
            float x = reader.ReadSingle();
            float y = reader.ReadSingle();
            float z = reader.ReadSingle();
            return new Vector3(x, y, z);
        }

        public static void WriteTilePosition(BinaryWriter writer, TilePosition p)
        {
            writer.Write(p.x);
            writer.Write(p.y);
            writer.Write(p.z);
        }

        public static TilePosition ReadTilePosition(BinaryReader reader)
        {
            int x = reader.ReadInt32();
            int y = reader.ReadInt32();
            int z = reader.ReadInt32();
            return new TilePosition(x, y, z);
        }

        public static void WriteColor(BinaryWriter writer, Color c)
        {
            writer.Write(c.r);
            writer.Write(c.g);
            writer.Write(c.b);
            writer.Write(c.a);
        }

        public static Color ReadColor(BinaryReader reader)
        {
            float r = reader.ReadSingle();
            float g = reader.ReadSingle();
            float b = reader.ReadSingle();
            float a = reader.ReadSingle();
            return new Color(r, g, b, a);
        }

        /// <summary>A generator value, written as its source text.</summary>
        public static void WriteValueSpec(BinaryWriter writer, GeneratorValueSpec spec)
        {
            writer.Write(spec.GetText());
        }

        public static GeneratorValueSpec ReadValueSpec(BinaryReader reader)
        {
            return new GeneratorValueSpec(reader.ReadString());
        }
    }
}
