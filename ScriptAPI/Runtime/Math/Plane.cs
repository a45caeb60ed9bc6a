namespace VorelEngine
{
    // An infinite plane: points p on it satisfy Dot(normal, p) + distance = 0. The constructors
    // normalise the normal, the normal setter does not. The layout of the native Plane; no
    // equality or text of its own.
    public struct Plane
    {
        private Vector3 m_Normal;
        private float m_Distance;

        // The distance comes from the normalised normal, so the plane passes through inPoint for a
        // normal of any length.
        public Plane(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.Dot(m_Normal, inPoint);
        }

        public Plane(Vector3 inNormal, float d)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = d;
        }

        public Plane(Vector3 a, Vector3 b, Vector3 c)
        {
            m_Normal = Vector3.Normalize(Vector3.Cross(b - a, c - a));
            m_Distance = -Vector3.Dot(m_Normal, a);
        }

        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }

        public void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.Dot(m_Normal, inPoint);
        }

        public void Set3Points(Vector3 a, Vector3 b, Vector3 c)
        {
            m_Normal = Vector3.Normalize(Vector3.Cross(b - a, c - a));
            m_Distance = -Vector3.Dot(m_Normal, a);
        }

        public float GetDistanceToPoint(Vector3 inPt) { return Vector3.Dot(normal, inPt) + distance; }
        public bool GetSide(Vector3 inPt) { return Vector3.Dot(normal, inPt) + distance > 0f; }

        public bool SameSide(Vector3 inPt0, Vector3 inPt1)
        {
            float d0 = GetDistanceToPoint(inPt0);
            float d1 = GetDistanceToPoint(inPt1);
            return (d0 > 0f && d1 > 0f) || (d0 <= 0f && d1 <= 0f);
        }

        // Parallel (Approximately zero) gives false and enter 0; a hit behind the origin leaves the
        // negative enter and gives false.
        public bool Raycast(Ray ray, out float enter)
        {
            float a = Vector3.Dot(ray.direction, normal);
            float num = -Vector3.Dot(ray.origin, normal) - distance;
            if (Mathf.Approximately(a, 0f))
            {
                enter = 0f;
                return false;
            }
            enter = num / a;
            return enter > 0f;
        }
    }
}
