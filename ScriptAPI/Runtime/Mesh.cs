using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How a submesh's indices are drawn.
    public enum MeshTopology
    {
        Triangles = 0,
        TriangleStrip = 1,
        Quads = 2,
        Lines = 3,
        LineStrip = 4,
        Points = 5
    }

    // Skinning of one vertex: four weights, then the four bone indices (the mesh's per-vertex
    // influence record, copied as it stands).
    public struct BoneWeight
    {
        private float m_Weight0;
        private float m_Weight1;
        private float m_Weight2;
        private float m_Weight3;
        private int m_BoneIndex0;
        private int m_BoneIndex1;
        private int m_BoneIndex2;
        private int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }

        private Vector4 Weights { get { return new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3); } }

        private bool IndicesEqual(BoneWeight other)
        {
            return m_BoneIndex0 == other.m_BoneIndex0 && m_BoneIndex1 == other.m_BoneIndex1 &&
                   m_BoneIndex2 == other.m_BoneIndex2 && m_BoneIndex3 == other.m_BoneIndex3;
        }

        // Left shifts drop the high bits, right shifts keep the sign; the weights enter by their
        // bit patterns, so any value (NaN, infinities, -0) hashes.
        public override int GetHashCode()
        {
            return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
                   (ValueBits.Of(m_Weight0) << 5) ^ (ValueBits.Of(m_Weight1) << 4) ^
                   (ValueBits.Of(m_Weight2) >> 4) ^ (ValueBits.Of(m_Weight3) >> 3);
        }

        // Exact: equal indices and the weights equal under the vector's exact comparison (NaN
        // equals NaN).
        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight weight = (BoneWeight)other;
            return IndicesEqual(weight) && Weights.Equals((object)weight.Weights);
        }

        // Tolerant: equal indices and the weights equal under the vector's approximate equality.
        public static bool operator ==(BoneWeight lhs, BoneWeight rhs)
        {
            return lhs.IndicesEqual(rhs) && lhs.Weights == rhs.Weights;
        }

        public static bool operator !=(BoneWeight lhs, BoneWeight rhs) { return !(lhs == rhs); }
    }

    // One input of mesh combining: the source mesh by instance ID (0 for none), its submesh and
    // the matrix its vertices are moved by.
    public struct CombineInstance
    {
        private int m_MeshInstanceID;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;

        public Mesh mesh
        {
            get { return InternalGetMesh(m_MeshInstanceID); }
            set { m_MeshInstanceID = value != null ? value.GetInstanceID() : 0; }
        }

        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }

        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Mesh InternalGetMesh(int instanceID);
    }

    // The component that hands a mesh to the renderer of its game object. "mesh" gives the filter
    // its own copy of the shared mesh on first read; "sharedMesh" never copies.
    public sealed class MeshFilter : Component
    {
        public extern Mesh mesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Mesh sharedMesh
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // A mesh: vertex channels, 16-bit indices in submeshes, skinning and bounds. Vertex and index
    // data may be read and written only while the mesh is readable; refusals are logged and the
    // getters then answer empty arrays. Arrays cross as raw element memory.
    public sealed class Mesh : Object
    {
        public Mesh()
        {
            Internal_Create(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(Mesh mono);

        // Keeps the vertex layout.
        public void Clear()
        {
            Clear(true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear(bool keepVertexLayout);

        public extern bool isReadable { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        internal extern bool canAccess { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern Vector3[] vertices
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector3[] normals
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector4[] tangents
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector2[] uv
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Vector2[] uv2
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A second name of uv2.
        public Vector2[] uv2Alias
        {
            get { return uv2; }
            set { uv2 = value; }
        }

        public Bounds bounds
        {
            get
            {
                Bounds value;
                INTERNAL_get_bounds(out value);
                return value;
            }
            set { INTERNAL_set_bounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_bounds(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_bounds(ref Bounds value);

        public extern Color[] colors
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Color32[] colors32
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateBounds();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateNormals();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Optimize();

        // Every submesh as one triangle list; setting it leaves one submesh.
        public extern int[] triangles
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetTriangles(int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTriangles(int[] triangles, int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetIndices(int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetIndices(int[] indices, MeshTopology topology, int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MeshTopology GetTopology(int submesh);

        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int subMeshCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTriangleStrip(int[] triangles, int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetTriangleStrip(int submesh);

        // Merges the parts into this mesh: with mergeSubMeshes one submesh of every part's
        // triangles, else one submesh per part; with useMatrices each part's vertices are moved by
        // its transform. A part without a mesh is skipped with a warning; an unreadable mesh, or
        // this mesh among the parts, is refused with an error and nothing changes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices);

        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
        {
            CombineMeshes(combine, mergeSubMeshes, true);
        }

        public void CombineMeshes(CombineInstance[] combine)
        {
            CombineMeshes(combine, true, true);
        }

        public extern BoneWeight[] boneWeights
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Matrix4x4[] bindposes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void MarkDynamic();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UploadMeshData(bool markNoLongerReadable);

        public extern int blendShapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetBlendShapeName(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetBlendShapeIndex(string blendShapeName);
    }
}
