using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // An axis-aligned box as centre and half size, with the layout of AABB.
    public struct Bounds
    {
        private Vector3 m_Center;
        private Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = new Vector3(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }

        // The box internal calls; the managed members built on them (Contains, SqrDistance,
        // IntersectRay) belong with the rest of the bounds type.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds m, ref Vector3 point);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds m, ref Vector3 point);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance);
    }
}
