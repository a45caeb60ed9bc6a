using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Axis-aligned box as centre and half size, the layout of the native AABB. Nothing forces the
    // extents to be non-negative; containment, distance and the ray test are internal calls.
    public struct Bounds
    {
        private Vector3 m_Center;
        private Vector3 m_Extent;

        private const string kPattern = "Center: {0}, Extents: {1}";

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extent = new Vector3(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extent; } set { m_Extent = value; } }
        public Vector3 size { get { return m_Extent * 2f; } set { m_Extent = value * 0.5f; } }
        public Vector3 min { get { return center - extents; } set { SetMinMax(value, max); } }
        public Vector3 max { get { return center + extents; } set { SetMinMax(min, value); } }

        public void SetMinMax(Vector3 min, Vector3 max)
        {
            extents = (max - min) * 0.5f;
            center = min + extents;
        }

        public void Encapsulate(Vector3 point) { SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point)); }

        public void Encapsulate(Bounds bounds)
        {
            Encapsulate(bounds.center - bounds.extents);
            Encapsulate(bounds.center + bounds.extents);
        }

        public void Expand(float amount)
        {
            amount *= 0.5f;
            extents += new Vector3(amount, amount, amount);
        }

        public void Expand(Vector3 amount) { extents += amount * 0.5f; }

        // Touching boxes intersect; any NaN gives false.
        public bool Intersects(Bounds bounds)
        {
            return min.x <= bounds.max.x && max.x >= bounds.min.x &&
                   min.y <= bounds.max.y && max.y >= bounds.min.y &&
                   min.z <= bounds.max.z && max.z >= bounds.min.z;
        }

        public bool Contains(Vector3 point) { return Internal_Contains(this, point); }
        public float SqrDistance(Vector3 point) { return Internal_SqrDistance(this, point); }

        public bool IntersectRay(Ray ray)
        {
            float distance;
            return Internal_IntersectRay(ref ray, ref this, out distance);
        }

        public bool IntersectRay(Ray ray, out float distance) { return Internal_IntersectRay(ref ray, ref this, out distance); }

        private static bool Internal_Contains(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_Contains(ref m, ref point); }
        private static float Internal_SqrDistance(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_SqrDistance(ref m, ref point); }

        private static bool Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance)
        {
            return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref bounds, out distance);
        }

        public override int GetHashCode() { return center.GetHashCode() ^ (extents.GetHashCode() << 2); }

        public override bool Equals(object other)
        {
            if (!(other is Bounds))
                return false;
            Bounds b = (Bounds)other;
            return center.Equals(b.center) && extents.Equals(b.extents);
        }

        public static bool operator ==(Bounds lhs, Bounds rhs) { return lhs.center == rhs.center && lhs.extents == rhs.extents; }
        public static bool operator !=(Bounds lhs, Bounds rhs) { return !(lhs == rhs); }

        public override string ToString() { return EngineStringFormat.Format(kPattern, new object[] { m_Center, m_Extent }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kPattern, new object[] { m_Center.ToString(format), m_Extent.ToString(format) });
        }

        // The native box queries (raw); internal, so that the tests reach them beside the members
        // built on them.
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
