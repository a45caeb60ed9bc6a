using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The records of the static-batching combine: a whole mesh under its matrix (with its lightmap
    // tiling and offset), and one submesh of it at its first vertex in the combined mesh.
    internal class MeshSubsetCombineUtility
    {
        public struct MeshInstance
        {
            public int meshInstanceID;
            public Matrix4x4 transform;
            public Vector4 lightmapTilingOffset;
        }

        public struct SubMeshInstance
        {
            public int meshInstanceID;
            public int vertexOffset;
            public int gameObjectInstanceID;
            public int subMeshIndex;
            public Matrix4x4 transform;
        }
    }

    // Static batching's two native steps: one mesh of the sources' transformed vertices, then its
    // submeshes, after which it is a static-batching result (not readable, indices kept).
    public sealed class StaticBatchingUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Mesh InternalCombineVertices(MeshSubsetCombineUtility.MeshInstance[] meshes, string meshName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalCombineIndices(MeshSubsetCombineUtility.SubMeshInstance[] submeshes, Mesh combinedMesh);
    }
}
