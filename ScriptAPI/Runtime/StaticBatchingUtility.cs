using System;
using System.Collections;
using System.Collections.Generic;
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
        // Combines every qualifying object under the root (every loaded object without one).
        public static void Combine(GameObject staticBatchRoot)
        {
            StaticBatchingCore.Combine(staticBatchRoot);
        }

        // Combines the given objects; their vertices are expressed in the root's space.
        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            StaticBatchingCore.Combine(gos, staticBatchRoot);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Mesh InternalCombineVertices(MeshSubsetCombineUtility.MeshInstance[] meshes, string meshName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalCombineIndices(MeshSubsetCombineUtility.SubMeshInstance[] submeshes, Mesh combinedMesh);
    }

    // Chooses the objects of a static batch, orders them by material and lightmap, cuts them into
    // batches of at most 64,000 vertices and points each renderer at its batch's mesh.
    internal class StaticBatchingCore
    {
        internal const int MaxVerticesInBatch = 64000;

        public static void Combine(GameObject staticBatchRoot)
        {
            Combine(staticBatchRoot, false);
        }

        public static void Combine(GameObject staticBatchRoot, bool onlyStaticBatchable)
        {
            GameObject[] loaded = (GameObject[])Object.FindObjectsOfType(typeof(GameObject));
            List<GameObject> kept = new List<GameObject>(loaded.Length);
            Transform rootTransform = staticBatchRoot == null ? null : staticBatchRoot.transform;
            foreach (GameObject go in loaded)
            {
                if (rootTransform != null && !go.transform.IsChildOf(rootTransform))
                    continue;
                if (onlyStaticBatchable && !go.isStaticBatchable)
                    continue;
                kept.Add(go);
            }
            Combine(kept.ToArray(), staticBatchRoot);
        }

        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            Matrix4x4 batchInverse = Matrix4x4.identity;
            Transform rootTransform = null;
            if (staticBatchRoot)
            {
                rootTransform = staticBatchRoot.transform;
                batchInverse = rootTransform.worldToLocalMatrix;
            }

            int batchIndex = 0;
            int vertexCount = 0;
            List<MeshSubsetCombineUtility.MeshInstance> meshes = new List<MeshSubsetCombineUtility.MeshInstance>();
            List<MeshSubsetCombineUtility.SubMeshInstance> submeshes = new List<MeshSubsetCombineUtility.SubMeshInstance>();
            List<GameObject> submeshObjects = new List<GameObject>();

            // Sorted in place by the keys of StaticBatchingOrder, read once per object together with
            // the filter and renderer the walk needs (each read is an internal call or several).
            int count = gos.Length;
            MeshFilter[] filters = new MeshFilter[count];
            Renderer[] renderers = new Renderer[count];
            long[] keys = new long[count];
            int[] order = new int[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject candidate = gos[i];
                filters[i] = candidate == null ? null : candidate.GetComponent(typeof(MeshFilter)) as MeshFilter;
                renderers[i] = filters[i] == null ? null : filters[i].renderer;
                keys[i] = StaticBatchingOrder.Key(renderers[i]);
                order[i] = i;
            }
            Array.Sort(keys, order);
            GameObject[] given = (GameObject[])gos.Clone();
            for (int k = 0; k < count; ++k)
                gos[k] = given[order[k]];

            for (int k = 0; k < count; ++k)
            {
                GameObject go = gos[k];
                MeshFilter filter = filters[order[k]];
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null || !mesh.canAccess)
                    continue;
                Renderer renderer = renderers[order[k]];
                if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                    continue;

                int meshVertices = mesh.vertexCount;
                if (vertexCount + meshVertices > MaxVerticesInBatch)
                {
                    MakeBatch(meshes, submeshes, submeshObjects, rootTransform, batchIndex);
                    ++batchIndex;
                    meshes.Clear();
                    submeshes.Clear();
                    submeshObjects.Clear();
                    vertexCount = 0;
                }

                MeshSubsetCombineUtility.MeshInstance instance = new MeshSubsetCombineUtility.MeshInstance();
                instance.meshInstanceID = mesh.GetInstanceID();
                instance.transform = batchInverse * filter.transform.localToWorldMatrix;
                instance.lightmapTilingOffset = renderer.lightmapScaleOffset;
                meshes.Add(instance);

                Material[] materials = renderer.sharedMaterials;
                int submeshCount = mesh.subMeshCount;
                if (materials.Length > submeshCount)
                {
                    Debug.LogWarning("Static batching: the renderer of '" + go.name + "' has " + materials.Length +
                                     " materials but its mesh has only " + submeshCount + " submeshes; the extra materials are dropped.");
                    Material[] cut = new Material[submeshCount];
                    Array.Copy(materials, cut, submeshCount);
                    renderer.sharedMaterials = cut;
                    materials = cut;
                }

                int used = Math.Min(materials.Length, submeshCount);
                for (int s = 0; s < used; ++s)
                {
                    MeshSubsetCombineUtility.SubMeshInstance sub = new MeshSubsetCombineUtility.SubMeshInstance();
                    sub.meshInstanceID = instance.meshInstanceID;
                    sub.vertexOffset = vertexCount;
                    sub.gameObjectInstanceID = go.GetInstanceID();
                    sub.subMeshIndex = s;
                    sub.transform = instance.transform;
                    submeshes.Add(sub);
                    submeshObjects.Add(go);
                }
                vertexCount += meshVertices;
            }
            MakeBatch(meshes, submeshes, submeshObjects, rootTransform, batchIndex);
        }

        public static void MakeBatch(List<MeshSubsetCombineUtility.MeshInstance> meshes,
                                     List<MeshSubsetCombineUtility.SubMeshInstance> submeshes,
                                     List<GameObject> submeshObjects, Transform staticBatchRootTransform, int batchIndex)
        {
            if (meshes.Count < 2)
                return;
            MeshSubsetCombineUtility.MeshInstance[] meshArray = meshes.ToArray();
            MeshSubsetCombineUtility.SubMeshInstance[] submeshArray = submeshes.ToArray();

            string name = "Combined Mesh" + " (root: " +
                          (staticBatchRootTransform != null ? staticBatchRootTransform.name : "scene") + ")";
            if (batchIndex > 0)
                name = name + " " + (batchIndex + 1);

            Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshArray, name);
            StaticBatchingUtility.InternalCombineIndices(submeshArray, combined);

            for (int i = 0; i < submeshArray.Length; ++i)
            {
                GameObject go = submeshObjects[i];
                ((MeshFilter)go.GetComponent(typeof(MeshFilter))).sharedMesh = combined;
                Renderer renderer = go.renderer;
                renderer.SetSubsetIndex(submeshArray[i].subMeshIndex, i);
                renderer.staticBatchRootTransform = staticBatchRootTransform;
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }
    }

    // Orders the objects of a static batch by their renderer's material, then its lightmap.
    internal class StaticBatchingOrder : IComparer
    {
        // The order of Compare as one integer: the material ID in the high half, the lightmap index
        // shifted to unsigned in the low half.
        internal static long Key(Renderer renderer)
        {
            return ((long)GetMaterialId(renderer) << 32) + ((long)GetLightmapIndex(renderer) - int.MinValue);
        }

        public int Compare(object a, object b)
        {
            if (ReferenceEquals(a, b))
                return 0;
            Renderer ra = GetRenderer(a as GameObject);
            Renderer rb = GetRenderer(b as GameObject);
            int byMaterial = GetMaterialId(ra).CompareTo(GetMaterialId(rb));
            if (byMaterial != 0)
                return byMaterial;
            return GetLightmapIndex(ra).CompareTo(GetLightmapIndex(rb));
        }

        internal static Renderer GetRenderer(GameObject go)
        {
            if (go == null)
                return null;
            MeshFilter filter = go.GetComponent(typeof(MeshFilter)) as MeshFilter;
            if (filter == null)
                return null;
            return filter.renderer;
        }

        private static int GetMaterialId(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material == null ? 0 : material.GetInstanceID();
        }

        private static int GetLightmapIndex(Renderer renderer)
        {
            return renderer == null ? -1 : renderer.lightmapIndex;
        }
    }
}
