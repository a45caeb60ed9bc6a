using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // What a cast hit: the point, the surface normal, the triangle, the distance from the cast's
    // start, the barycentric pair within the triangle and the collider. Filled by the native casts;
    // a zeroed record is no hit.
    public struct RaycastHit
    {
        // The face, the pair and the collider are written only by the native side.
#pragma warning disable 649
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private int m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;
#pragma warning restore 649

        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return m_FaceID; } }
        public Collider collider { get { return m_Collider; } }

        // The weights of the hit triangle's three corners; setting keeps x and y and drops z.
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3(1.0f - (m_UV.x + m_UV.y), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.x, value.y); }
        }

        // Interpolated from the hit mesh's texture coordinates; (0, 0) for other shapes.
        public Vector2 textureCoord { get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 0); } }
        public Vector2 textureCoord2 { get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 1); } }
        public Vector2 textureCoord2Legacy { get { return CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 1); } }

        // The second texture coordinate through the hit renderer's lightmap tiling and offset. The
        // collider is asked for its renderer unchecked: a record without a collider raises.
        public Vector2 lightmapCoord
        {
            get
            {
                Vector2 coord = CalculateRaycastTexCoord(m_Collider, m_UV, m_Point, m_FaceID, 1);
                Renderer renderer = m_Collider.renderer;
                if (renderer != null)
                {
                    Vector4 tilingOffset = renderer.lightmapScaleOffset;
                    coord.x = coord.x * tilingOffset.x + tilingOffset.z;
                    coord.y = coord.y * tilingOffset.y + tilingOffset.w;
                }
                return coord;
            }
        }

        // The body that carries the hit collider; null for a static collider or no hit. A live
        // collider whose body (or its absence) is known answers through one raw call; the others
        // take the liveness test and the regular call.
        public Rigidbody rigidbody
        {
            get
            {
                Rigidbody body;
                Collider collider = m_Collider;
                if ((object)collider != null && collider.get_attachedRigidbody_Fast(out body))
                    return body;
                return collider != null ? collider.attachedRigidbody : null;
            }
        }

        // The rigidbody's transform when there is one, else the hit collider's own; the same fast
        // path as the rigidbody, written out here for the UI kit's picks.
        public Transform transform
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Rigidbody body;
                Collider collider = m_Collider;
                if ((object)collider != null && collider.get_attachedRigidbody_Fast(out body))
                    return (object)body != null ? body.transform : collider.transform;
                body = collider != null ? collider.attachedRigidbody : null;
                if (body != null)
                    return body.transform;
                if (collider != null)
                    return collider.transform;
                return null;
            }
        }

        private static Vector2 CalculateRaycastTexCoord(Collider collider, Vector2 uv, Vector3 point, int face, int index)
        {
            Vector2 result = default(Vector2);
            INTERNAL_CALL_CalculateRaycastTexCoord(out result, collider, ref uv, ref point, face, index);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_CalculateRaycastTexCoord(out Vector2 result, Collider collider, ref Vector2 uv,
                                                                          ref Vector3 point, int face, int index);
    }
}
