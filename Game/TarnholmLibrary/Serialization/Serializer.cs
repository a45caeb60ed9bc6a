using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Serialization
{
    /// <summary>
    /// Writes a graph of <see cref="ISerializable"/> records into a self-describing tagged image and
    /// rebuilds it. One instance serves one direction for its whole life and one thread at a time.
    /// Shared references and cycles survive the round trip (an object reached twice is written once).
    /// Reading bounds every count by the bytes that remain, limits nesting, rejects unknown tags and
    /// type names and refuses cycles through <see cref="IAcyclicRecord"/> objects.
    /// </summary>
    public sealed class Serializer
    {
        /// <summary>The name of the root entry of every image.</summary>
        public const string RootName = "root";

        /// <summary>Deepest object nesting accepted while parsing or binding an image.</summary>
        public const int MaxDepth = 128;

        static readonly Dictionary<Type, string> typeNames = new Dictionary<Type, string>();
        static readonly Dictionary<string, Type> typesByName = new Dictionary<string, Type>(StringComparer.Ordinal);

        sealed class IdentityComparer : IEqualityComparer<object>
        {
            public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
            public int GetHashCode(object o) { return RuntimeHelpers.GetHashCode(o); }
        }

        readonly bool writing;
        readonly Dictionary<object, int> writtenObjects = new Dictionary<object, int>(new IdentityComparer());
        readonly Dictionary<int, SerializerRecord> parsedRecords = new Dictionary<int, SerializerRecord>();
        readonly Dictionary<int, ISerializable> instances = new Dictionary<int, ISerializable>();
        readonly List<ISerializable> created = new List<ISerializable>();
        // Records whose instance is being bound right now, outermost first: a reference back into this
        // list closes a cycle.
        readonly List<ISerializable> bindStack = new List<ISerializable>();
        ByteImageWriter output;
        ByteImageReader input;
        SerializerRecord current;
        int depth;

        public Serializer(bool writing)
        {
            this.writing = writing;
        }

        public bool IsWriting { get { return writing; } }

        public bool IsReading { get { return !writing; } }

        // ---- registry ----

        /// <summary>Registers a class under its short name; registering it again replaces the entry.</summary>
        public static void RegisterType(Type type)
        {
            RegisterTypeName(type, type.Name);
        }

        public static void RegisterTypeName(Type type, string name)
        {
            if (!typeof(ISerializable).IsAssignableFrom(type) || type.IsAbstract || type.GetConstructor(Type.EmptyTypes) == null)
                throw new ArgumentException(type.FullName + " cannot be registered as a serializable class");
            string oldName;
            if (typeNames.TryGetValue(type, out oldName))
                typesByName.Remove(oldName);
            typeNames[type] = name;
            typesByName[name] = type;
        }

        public static bool IsRegistered(Type type)
        {
            return typeNames.ContainsKey(type);
        }

        // ---- images ----

        /// <summary>The tagged image of the graph under root. The identity table is emptied afterwards.</summary>
        public byte[] WriteRoot(ISerializable root)
        {
            if (!writing)
                throw new InvalidOperationException("this serializer reads images");
            output = new ByteImageWriter(1024);
            try
            {
                SerializeObject(ref root, RootName);
                return output.ToArray();
            }
            finally
            {
                output = null;
                writtenObjects.Clear();
            }
        }

        /// <summary>
        /// Rebuilds the graph of an image. Null when the first byte is not an object tag or the root
        /// entry has another name; <see cref="TaggedFormatException"/> for any malformed content.
        /// </summary>
        public ISerializable ReadRoot(byte[] image)
        {
            return ReadRoot<ISerializable>(image);
        }

        public T ReadRoot<T>(byte[] image) where T : class, ISerializable
        {
            if (writing)
                throw new InvalidOperationException("this serializer writes images");
            if (image == null)
                throw new ArgumentNullException("image");
            try
            {
                input = new ByteImageReader(image);
                if (input.ReadByte() != (byte)ValueTag.Object)
                    return null;
                string name = input.ReadString();
                depth = 0;
                SerializerRecord body = ReadRecord();
                if (input.Remaining != 0)
                    throw new TaggedFormatException(input.Remaining + " bytes follow the root object");
                input = null;
                if (name != RootName)
                    return null;

                current = new SerializerRecord(string.Empty, -1);
                current.Fields[RootName] = body;
                T root = null;
                depth = 0;
                SerializeObject(ref root, RootName);
                foreach (ISerializable instance in created)
                {
                    var validated = instance as IValidatedRecord;
                    if (validated != null)
                        validated.Validate();
                }
                return root;
            }
            finally
            {
                input = null;
                current = null;
                parsedRecords.Clear();
                instances.Clear();
                created.Clear();
                bindStack.Clear();
            }
        }

        // ---- parse pass ----

        SerializerRecord ReadRecord()
        {
            int id = input.ReadInt32();
            SerializerRecord record;
            if (parsedRecords.TryGetValue(id, out record))
                return record;
            if (++depth > MaxDepth)
                throw new TaggedFormatException("objects nested deeper than " + MaxDepth);
            record = new SerializerRecord(input.ReadString(), id);
            parsedRecords.Add(id, record);
            while (true)
            {
                byte tag = input.ReadByte();
                if (tag == (byte)ValueTag.EndOfObject)
                    break;
                string name = input.ReadString();
                object value = ReadPayload(tag, name);
                if (record.Fields.ContainsKey(name))
                    throw new TaggedFormatException("field '" + name + "' repeated in object " + id);
                record.Fields.Add(name, value);
            }
            depth--;
            return record;
        }

        object ReadPayload(byte tag, string name)
        {
            switch ((ValueTag)tag)
            {
                case ValueTag.Int32: return input.ReadInt32();
                case ValueTag.Byte: return input.ReadByte();
                case ValueTag.Float: return input.ReadFloat();
                case ValueTag.String: return input.ReadString();
                case ValueTag.Vector3:
                    {
                        float x = input.ReadFloat(), y = input.ReadFloat(), z = input.ReadFloat();
                        return new Vector3(x, y, z);
                    }
                case ValueTag.TilePosition:
                    {
                        int x = input.ReadInt32(), y = input.ReadInt32(), z = input.ReadInt32();
                        return new TilePosition(x, y, z);
                    }
                case ValueTag.Bool: return input.ReadByte() != 0;
                case ValueTag.ByteArray: return input.ReadBytes(input.ReadCount(1, "byte array length"));
                case ValueTag.IntArray:
                    {
                        var values = new int[input.ReadCount(4, "int array count")];
                        for (int i = 0; i < values.Length; i++)
                            values[i] = input.ReadInt32();
                        return values;
                    }
                case ValueTag.ObjectArray:
                    {
                        var elements = new SerializerRecord[input.ReadCount(1, "object array count")];
                        for (int i = 0; i < elements.Length; i++)
                        {
                            byte marker = input.ReadByte();
                            if (marker == (byte)ValueTag.Object)
                                elements[i] = ReadRecord();
                            else if (marker != (byte)ValueTag.Null)
                                throw new TaggedFormatException("bad element marker " + marker + " in array '" + name + "'");
                        }
                        return elements;
                    }
                case ValueTag.Object: return ReadRecord();
                case ValueTag.Null: return null;
                default:
                    throw new TaggedFormatException("unknown tag " + tag + " for field '" + name + "'");
            }
        }

        // ---- typed field operations ----

        bool TryTake(string name, out object value)
        {
            return current.Fields.TryGetValue(name, out value);
        }

        TValue Expect<TValue>(object value, string name)
        {
            if (value is TValue)
                return (TValue)value;
            throw new TaggedFormatException("field '" + name + "' of " + current.TypeName + " holds " +
                (value == null ? "null" : value.GetType().Name) + ", expected " + typeof(TValue).Name);
        }

        TValue ExpectNullable<TValue>(object value, string name) where TValue : class
        {
            return value == null ? null : Expect<TValue>(value, name);
        }

        void Head(ValueTag tag, string name)
        {
            output.WriteByte((byte)tag);
            output.WriteString(name);
        }

        public void SerializeInt(ref int field, string name)
        {
            if (writing) { Head(ValueTag.Int32, name); output.WriteInt32(field); return; }
            object v;
            if (TryTake(name, out v)) field = Expect<int>(v, name);
        }

        public void SerializeByte(ref byte field, string name)
        {
            if (writing) { Head(ValueTag.Byte, name); output.WriteByte(field); return; }
            object v;
            if (TryTake(name, out v)) field = Expect<byte>(v, name);
        }

        public void SerializeFloat(ref float field, string name)
        {
            if (writing) { Head(ValueTag.Float, name); output.WriteFloat(field); return; }
            object v;
            if (TryTake(name, out v)) field = Expect<float>(v, name);
        }

        public void SerializeBool(ref bool field, string name)
        {
            if (writing) { Head(ValueTag.Bool, name); output.WriteByte(field ? (byte)1 : (byte)0); return; }
            object v;
            if (TryTake(name, out v)) field = Expect<bool>(v, name);
        }

        public void SerializeString(ref string field, string name)
        {
            if (writing)
            {
                if (field == null) { Head(ValueTag.Null, name); return; }
                Head(ValueTag.String, name);
                output.WriteString(field);
                return;
            }
            object v;
            if (TryTake(name, out v)) field = ExpectNullable<string>(v, name);
        }

        public void SerializeVector3(ref Vector3 field, string name)
        {
            if (writing)
            {
                Head(ValueTag.Vector3, name);
                output.WriteFloat(field.x);
                output.WriteFloat(field.y);
                output.WriteFloat(field.z);
                return;
            }
            object v;
            if (TryTake(name, out v)) field = Expect<Vector3>(v, name);
        }

        public void SerializeTilePosition(ref TilePosition field, string name)
        {
            if (writing)
            {
                Head(ValueTag.TilePosition, name);
                output.WriteInt32(field.x);
                output.WriteInt32(field.y);
                output.WriteInt32(field.z);
                return;
            }
            object v;
            if (TryTake(name, out v)) field = Expect<TilePosition>(v, name);
        }

        public void SerializeBytes(ref byte[] field, string name)
        {
            if (writing)
            {
                if (field == null) { Head(ValueTag.Null, name); return; }
                Head(ValueTag.ByteArray, name);
                output.WriteInt32(field.Length);
                output.WriteBytes(field);
                return;
            }
            object v;
            if (TryTake(name, out v)) field = ExpectNullable<byte[]>(v, name);
        }

        public void SerializeInts(ref int[] field, string name)
        {
            if (writing)
            {
                if (field == null) { Head(ValueTag.Null, name); return; }
                Head(ValueTag.IntArray, name);
                output.WriteInt32(field.Length);
                foreach (int value in field)
                    output.WriteInt32(value);
                return;
            }
            object v;
            if (TryTake(name, out v)) field = ExpectNullable<int[]>(v, name);
        }

        /// <summary>An enumeration field, exchanged as its member name; only an exact member name reads back.</summary>
        public void SerializeEnum<TEnum>(ref TEnum field, string name) where TEnum : struct
        {
            if (writing)
            {
                Head(ValueTag.String, name);
                output.WriteString(EnumNames<TEnum>.NameOf(field));
                return;
            }
            object v;
            if (!TryTake(name, out v))
                return;
            string text = ExpectNullable<string>(v, name);
            TEnum value;
            if (text == null || !EnumNames<TEnum>.TryParse(text, out value))
                throw new TaggedFormatException("field '" + name + "' names no member of " + typeof(TEnum).Name + ": " +
                    (text ?? "null"));
            field = value;
        }

        public void SerializeObject<T>(ref T field, string name) where T : class, ISerializable
        {
            if (writing)
            {
                if (field == null) { Head(ValueTag.Null, name); return; }
                Head(ValueTag.Object, name);
                WriteBody(field);
                return;
            }
            object v;
            if (!TryTake(name, out v))
                return;
            field = Bind<T>(ExpectNullable<SerializerRecord>(v, name), name);
        }

        public void SerializeObjectArray<T>(ref T[] field, string name) where T : class, ISerializable
        {
            if (writing)
            {
                if (field == null) { Head(ValueTag.Null, name); return; }
                Head(ValueTag.ObjectArray, name);
                output.WriteInt32(field.Length);
                foreach (T element in field)
                {
                    if (element == null)
                    {
                        output.WriteByte((byte)ValueTag.Null);
                        continue;
                    }
                    output.WriteByte((byte)ValueTag.Object);
                    WriteBody(element);
                }
                return;
            }
            object v;
            if (!TryTake(name, out v))
                return;
            SerializerRecord[] records = ExpectNullable<SerializerRecord[]>(v, name);
            if (records == null)
            {
                field = null;
                return;
            }
            var result = new T[records.Length];
            for (int i = 0; i < records.Length; i++)
                result[i] = Bind<T>(records[i], name);
            field = result;
        }

        void WriteBody(ISerializable value)
        {
            int id;
            if (writtenObjects.TryGetValue(value, out id))
            {
                output.WriteInt32(id);
                return;
            }
            string typeName;
            if (!typeNames.TryGetValue(value.GetType(), out typeName))
                throw new TaggedFormatException("class " + value.GetType().FullName + " is not registered for serialization");
            id = writtenObjects.Count;
            output.WriteInt32(id);
            writtenObjects.Add(value, id);
            output.WriteString(typeName);
            value.Serialize(this);
            output.WriteByte((byte)ValueTag.EndOfObject);
        }

        // ---- bind pass ----

        // A reference back to an object still being bound closes a cycle. Rules, actions and conditions
        // are evaluated by recursion along their own links, so a cycle made only of them is refused; a
        // cycle that passes through another record (an action naming an item whose tile owns the rule)
        // is a plain shared reference.
        bool IsAcyclicLoop(ISerializable target)
        {
            int open = bindStack.LastIndexOf(target);
            if (open < 0)
                return false;
            for (int i = open; i < bindStack.Count; i++)
                if (!(bindStack[i] is IAcyclicRecord))
                    return false;
            return true;
        }

        T Bind<T>(SerializerRecord record, string name) where T : class, ISerializable
        {
            if (record == null)
                return null;
            ISerializable instance;
            if (instances.TryGetValue(record.Id, out instance))
            {
                if (IsAcyclicLoop(instance))
                    throw new TaggedFormatException("object " + record.Id + " (" + record.TypeName +
                        ") would contain itself through field '" + name + "'");
                T shared = instance as T;
                if (shared == null)
                    throw new TaggedFormatException("field '" + name + "' refers to a " + record.TypeName + ", expected " + typeof(T).Name);
                return shared;
            }

            Type type;
            if (!typesByName.TryGetValue(record.TypeName, out type))
                throw new TaggedFormatException("unknown type name '" + record.TypeName + "'");
            if (!typeof(T).IsAssignableFrom(type))
                throw new TaggedFormatException("field '" + name + "' holds a " + record.TypeName + ", expected " + typeof(T).Name);
            if (bindStack.Count >= MaxDepth)
                throw new TaggedFormatException("object references nested deeper than " + MaxDepth);

            var fresh = (T)Activator.CreateInstance(type);
            instances.Add(record.Id, fresh);
            created.Add(fresh);
            SerializerRecord saved = current;
            current = record;
            bindStack.Add(fresh);
            try
            {
                fresh.Serialize(this);
            }
            finally
            {
                bindStack.RemoveAt(bindStack.Count - 1);
                current = saved;
            }
            return fresh;
        }
    }

    /// <summary>Member names of one enumeration, both ways, built once.</summary>
    static class EnumNames<TEnum> where TEnum : struct
    {
        static readonly Dictionary<TEnum, string> names = new Dictionary<TEnum, string>();
        static readonly Dictionary<string, TEnum> values = new Dictionary<string, TEnum>(StringComparer.Ordinal);

        static EnumNames()
        {
            foreach (TEnum value in Enum.GetValues(typeof(TEnum)))
            {
                string name = Enum.GetName(typeof(TEnum), value);
                if (!names.ContainsKey(value))
                    names.Add(value, name);
                values[name] = value;
            }
        }

        public static string NameOf(TEnum value)
        {
            string name;
            if (!names.TryGetValue(value, out name))
                throw new TaggedFormatException(typeof(TEnum).Name + " value " + value + " has no member name");
            return name;
        }

        public static bool TryParse(string text, out TEnum value)
        {
            return values.TryGetValue(text, out value);
        }
    }
}
