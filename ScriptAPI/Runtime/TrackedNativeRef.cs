using System;

namespace VorelEngine
{
    // Base of script objects that wrap a native pointer without being engine objects. Two of them
    // are equal when they wrap one pointer; one whose pointer is zero equals null and counts as false.
    public class TrackedNativeRef
    {
        internal IntPtr m_Ptr;

        public override int GetHashCode()
        {
            return unchecked((int)m_Ptr.ToInt64());
        }

        public override bool Equals(object o)
        {
            TrackedNativeRef other = o as TrackedNativeRef;
            return this == other;
        }

        public static bool operator ==(TrackedNativeRef x, TrackedNativeRef y)
        {
            object left = x;
            object right = y;
            if (left == null && right == null)
                return true;
            if (left == null)
                return y.m_Ptr == IntPtr.Zero;
            if (right == null)
                return x.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator !=(TrackedNativeRef x, TrackedNativeRef y)
        {
            return !(x == y);
        }

        public static implicit operator bool(TrackedNativeRef exists)
        {
            return exists != null;
        }
    }
}
