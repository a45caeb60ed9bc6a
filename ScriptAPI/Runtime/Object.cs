using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A handle of an engine object: its instance ID and the cached native pointer. The handle owns
    // nothing; null and equality are decided by the engine from the two fields.
    public class Object
    {
        // Written by the engine only.
#pragma warning disable 0649, 0169
        private int m_InstanceID;
        private IntPtr m_CachedPtr;
#pragma warning restore 0649, 0169

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjectsInternal(Object lhs, Object rhs);

        private static bool CompareBaseObjects(Object lhs, Object rhs)
        {
            return CompareBaseObjectsInternal(lhs, rhs);
        }

        public override bool Equals(object other)
        {
            return CompareBaseObjects(this, other as Object);
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        // Keeps the object (with what it owns) when a level load replaces the scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }
    }

    // The base of every component handle; no fields of its own.
    public class Component : Object
    {
    }
}
