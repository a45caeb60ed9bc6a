using System;

namespace VorelEngine
{
    // The plain value types that script fields store and the engine serializes in the layout of
    // its own native records, fields in the native order. Vector4, Matrix4x4, Color, Color32, Rect
    // and Bounds have their own files under Math/.
    public struct Vector2
    {
        public float x;
        public float y;

        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        // Interim: the members the rectangle and ray types call until the full Vector2 lands.
        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        public static Vector2 operator *(Vector2 a, float d) { return new Vector2(a.x * d, a.y * d); }
        public static Vector2 operator /(Vector2 a, float d) { return new Vector2(a.x / d, a.y / d); }
        public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }
        public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0f); }
        public float magnitude { get { return Mathf.Sqrt(x * x + y * y); } }

        public void Normalize()
        {
            float length = magnitude;
            if (length > 1E-05f)
                this = this / length;
            else
                this = new Vector2(0f, 0f);
        }

        public Vector2 normalized { get { Vector2 v = new Vector2(x, y); v.Normalize(); return v; } }

        public override string ToString() { return EngineStringFormat.Format("({0:F1}, {1:F1})", new object[] { x, y }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format("({0}, {1})", new object[] { x.ToString(format), y.ToString(format) });
        }
    }

    public struct Vector3
    {
        public float x;
        public float y;
        public float z;

        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        // Interim: the members the box, plane, ray and matrix types call until the full Vector3 lands.
        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
                }
            }
        }

        public static Vector3 zero { get { return new Vector3(0f, 0f, 0f); } }
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator -(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        public static Vector3 operator -(Vector3 a) { return new Vector3(-a.x, -a.y, -a.z); }
        public static Vector3 operator *(Vector3 a, float d) { return new Vector3(a.x * d, a.y * d, a.z * d); }
        public static Vector3 operator *(float d, Vector3 a) { return new Vector3(a.x * d, a.y * d, a.z * d); }
        public static Vector3 operator /(Vector3 a, float d) { return new Vector3(a.x / d, a.y / d, a.z / d); }
        public static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

        public static Vector3 Cross(Vector3 a, Vector3 b)
        {
            return new Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        }

        public static Vector3 Min(Vector3 a, Vector3 b) { return new Vector3(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Min(a.z, b.z)); }
        public static Vector3 Max(Vector3 a, Vector3 b) { return new Vector3(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y), Mathf.Max(a.z, b.z)); }
        public float magnitude { get { return Mathf.Sqrt(x * x + y * y + z * z); } }
        public float sqrMagnitude { get { return x * x + y * y + z * z; } }

        public static Vector3 Normalize(Vector3 value)
        {
            float length = value.magnitude;
            if (length > 1E-05f)
                return value / length;
            return zero;
        }

        public Vector3 normalized { get { return Normalize(this); } }
        public static bool operator ==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude < 9.99999944E-11f; }
        public static bool operator !=(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude >= 9.99999944E-11f; }

        public override bool Equals(object other)
        {
            if (!(other is Vector3))
                return false;
            Vector3 v = (Vector3)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z);
        }

        public override int GetHashCode() { return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2); }
        public override string ToString() { return EngineStringFormat.Format("({0:F1}, {1:F1}, {2:F1})", new object[] { x, y, z }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format("({0}, {1}, {2})", new object[] { x.ToString(format), y.ToString(format), z.ToString(format) });
        }
    }

    public struct Quaternion
    {
        public float x;
        public float y;
        public float z;
        public float w;

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }
    }

    public struct LayerMask
    {
        private int m_Mask;

        public int value { get { return m_Mask; } set { m_Mask = value; } }

        public static implicit operator int(LayerMask mask) { return mask.m_Mask; }

        public static implicit operator LayerMask(int value)
        {
            LayerMask mask;
            mask.m_Mask = value;
            return mask;
        }
    }

    // Serialization markers: a private field to store, a field the inspector hides, a class whose
    // private fields are all stored.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class SerializeField : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class HideInInspector : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class, Inherited = true)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // Called by the engine around the serialization of the object's fields.
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}
