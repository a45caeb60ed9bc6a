using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // What a nav-mesh query found: the point, the normal there (an edge's normal for edge queries),
    // the distance to it, the area mask of its polygon and whether something was hit. A query
    // without a nav mesh writes the reset record: position and distance infinity, the rest zero.
    public struct NavMeshHit
    {
        private Vector3 m_Position;
        private Vector3 m_Normal;
        private float m_Distance;
        private int m_Mask;
        private int m_Hit;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int mask { get { return m_Mask; } set { m_Mask = value; } }

        // Any word but 0 reads as a hit; a hit is stored as 1.
        public bool hit { get { return m_Hit != 0; } set { m_Hit = value ? 1 : 0; } }
    }

    // The kind of an off-mesh link, as the mesh stores it (links made by components are manual).
    public enum OffMeshLinkType
    {
        LinkTypeManual = 0,
        LinkTypeDropDown = 1,
        LinkTypeJumpAcross = 2,
    }

    // The off-mesh link an agent crosses or will cross next, filled by the agent; a record of no
    // link is all zero.
    public struct OffMeshLinkData
    {
        // Written only by the native side.
#pragma warning disable 649
        private int m_Valid;
        private int m_Activated;
        private int m_InstanceID;
        private OffMeshLinkType m_LinkType;
        private Vector3 m_StartPos;
        private Vector3 m_EndPos;
#pragma warning restore 649

        public bool valid { get { return m_Valid != 0; } }
        public bool activated { get { return m_Activated != 0; } }
        public OffMeshLinkType linkType { get { return m_LinkType; } }
        public Vector3 startPos { get { return m_StartPos; } }
        public Vector3 endPos { get { return m_EndPos; } }

        // The component that made the link; null for a baked link or one whose component is gone.
        public OffMeshLink offMeshLink { get { return GetOffMeshLinkInternal(m_InstanceID); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern OffMeshLink GetOffMeshLinkInternal(int instanceID);
    }

    // The nav mesh as triangles: the vertices, three indices per triangle and each triangle's area
    // layer.
    public struct NavMeshTriangulation
    {
        public Vector3[] vertices;
        public int[] indices;
        public int[] layers;
    }

    // A path over the nav mesh's polygons, filled by path queries; the corners along it are
    // computed on the first read and kept until the next query. The native record's address is the
    // first field, ahead of the corner array.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NavMeshPath
    {
        internal IntPtr m_Ptr;
        internal Vector3[] m_corners;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern NavMeshPath();

        // The native path is released on the main thread; the pointer is left zero.
        ~NavMeshPath()
        {
            DestroyNavMeshPath();
            m_Ptr = IntPtr.Zero;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DestroyNavMeshPath();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Vector3[] CalculateCornersInternal();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ClearCornersInternal();

        // Empties the path and forgets its corners.
        public void ClearCorners()
        {
            ClearCornersInternal();
            m_corners = null;
        }

        private void CalculateCorners()
        {
            if (m_corners == null)
                m_corners = CalculateCornersInternal();
        }

        // The same array until the path is cleared or queried again.
        public Vector3[] corners
        {
            get
            {
                CalculateCorners();
                return m_corners;
            }
        }

        public extern NavMeshPathStatus status
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
