using System;

namespace VorelEngine
{
    // The plain value types that script fields store and the engine serializes in the layout of
    // its own native records, fields in the native order. The vectors, quaternion, matrix, colours,
    // rectangle and bounds have their own files under Math/.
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

        // The name of layer 0 to 31; any other number logs "Layer index out of bounds" and gives "".
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern string LayerToName(int layer);

        // The layer of that exact name; -1 when there is none.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern int NameToLayer(string layerName);

        // The mask with the bit of every named layer; unknown names are skipped.
        public static int GetMask(params string[] layerNames)
        {
            int mask = 0;
            foreach (string name in layerNames)
            {
                int layer = NameToLayer(name);
                if (layer != -1)
                    mask |= 1 << layer;
            }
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
