using System;
using System.Globalization;
using System.Text;
using Tarnholm.Utils;

namespace Tarnholm.Network
{
    /// <summary>
    /// The unit that travels in one frame: a type (0-8) and a payload. Text messages are fields joined
    /// with "," in UTF-8; the split is done on first use and kept. The field readers throw
    /// <see cref="NetworkException"/> for anything malformed, so a peer's bad message fails its connection step.
    /// </summary>
    public sealed class NetworkMessage
    {
        static readonly Encoding Utf8 = new UTF8Encoding(false, true);

        readonly int type;
        readonly byte[] payload;
        string[] fields;

        public NetworkMessage(int type, byte[] payload)
        {
            if (payload == null)
                throw new ArgumentNullException("payload");
            this.type = type;
            this.payload = payload;
        }

        public NetworkMessage(int type, string[] fields)
        {
            if (fields == null)
                throw new ArgumentNullException("fields");
            this.type = type;
            payload = Utf8.GetBytes(string.Join(",", fields));
            this.fields = fields;
        }

        public int Type { get { return type; } }
        public byte[] Payload { get { return payload; } }

        /// <summary>Number of text fields (1 for an empty payload: one empty field).</summary>
        public int FieldCount { get { return Fields().Length; } }

        public string GetField(int index)
        {
            string[] all = Fields();
            if (index < 0 || index >= all.Length)
                throw new NetworkException("message type " + type + " has no field " + index);
            return all[index];
        }

        string[] Fields()
        {
            if (fields == null)
            {
                string text;
                try
                {
                    text = Utf8.GetString(payload);
                }
                catch (ArgumentException)
                {
                    throw new NetworkException("message type " + type + " is not valid UTF-8 text");
                }
                fields = text.Split(',');
            }
            return fields;
        }

        /// <summary>Throws unless the message has exactly that many text fields.</summary>
        public void ExpectFields(int count)
        {
            if (FieldCount != count)
                throw new NetworkException("message type " + type + " has " + FieldCount + " fields instead of " + count);
        }

        public int GetInt(int index)
        {
            int value;
            if (!int.TryParse(GetField(index), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value))
                throw new NetworkException("field " + index + " of message type " + type + " is not an integer");
            return value;
        }

        public byte GetByte(int index)
        {
            byte value;
            if (!byte.TryParse(GetField(index), NumberStyles.None, CultureInfo.InvariantCulture, out value))
                throw new NetworkException("field " + index + " of message type " + type + " is not a byte");
            return value;
        }

        /// <summary>A finite float; NaN and infinities are refused.</summary>
        public float GetFloat(int index)
        {
            float value;
            if (!float.TryParse(GetField(index), NumberStyles.Float, CultureInfo.InvariantCulture, out value) ||
                float.IsNaN(value) || float.IsInfinity(value))
                throw new NetworkException("field " + index + " of message type " + type + " is not a finite number");
            return value;
        }

        public Vector3 GetVector3(int index)
        {
            return new Vector3(GetFloat(index), GetFloat(index + 1), GetFloat(index + 2));
        }

        /// <summary>The wire form of a float: at most seven significant digits, "." as separator, any locale.</summary>
        public static string FormatFloat(float value)
        {
            return value.ToString("G7", CultureInfo.InvariantCulture);
        }

        public static string FormatInt(int value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        /// <summary>The type byte followed by the payload (the frame body without its length).</summary>
        public byte[] ToFrameBytes()
        {
            var bytes = new byte[payload.Length + 1];
            bytes[0] = (byte)type;
            Buffer.BlockCopy(payload, 0, bytes, 1, payload.Length);
            return bytes;
        }

        /// <summary>The inverse of <see cref="ToFrameBytes"/>: the first byte is the type.</summary>
        public static NetworkMessage FromFrameBytes(byte[] bytes)
        {
            if (bytes == null || bytes.Length < 1)
                throw new NetworkException("a frame needs at least its type byte");
            var body = new byte[bytes.Length - 1];
            Buffer.BlockCopy(bytes, 1, body, 0, body.Length);
            return new NetworkMessage(bytes[0], body);
        }

        public override string ToString()
        {
            return "NetworkMessage(type " + type + ", " + payload.Length + " bytes)";
        }
    }
}
