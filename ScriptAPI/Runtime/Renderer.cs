using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The base of every drawable component: enabling, shadows, materials and this renderer's own
    // instances of them, lightmapping, light probes, static batching, sorting, the per-renderer
    // property block and the immediate Render of the pass set last. "material" and "materials"
    // give the renderer its own copies on first read; the shared accessors never copy.
    public class Renderer : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool castShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool receiveShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material[] sharedMaterials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material[] materials
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // World-space bounds of the first visible renderer of the game object, else of its mesh.
        public extern Bounds bounds { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // -1 for none.
        public extern int lightmapIndex
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Vector4 lightmapScaleOffset
        {
            get
            {
                Vector4 value;
                INTERNAL_get_lightmapTilingOffset(out value);
                return value;
            }
            set { INTERNAL_set_lightmapTilingOffset(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_lightmapTilingOffset(out Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_lightmapTilingOffset(ref Vector4 value);

        public extern bool isVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern bool useLightProbes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Transform lightProbeAnchor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal extern Transform staticBatchRootTransform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        internal extern int staticBatchIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern bool isPartOfStaticBatch { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetSubsetIndex(int index, int subSetIndexForMaterial);

        public Matrix4x4 worldToLocalMatrix
        {
            get
            {
                Matrix4x4 value;
                INTERNAL_get_worldToLocalMatrix(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);

        public Matrix4x4 localToWorldMatrix
        {
            get
            {
                Matrix4x4 value;
                INTERNAL_get_localToWorldMatrix(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);

        // Copies the block: later changes to it need another call. Null clears.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPropertyBlock(MaterialPropertyBlock properties);

        // Replaces dest's records with a copy of the renderer's.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetPropertyBlock(MaterialPropertyBlock dest);

        public extern string sortingLayerName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int sortingLayerID
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stored in 16 bits.
        public extern int sortingOrder
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Draws the renderer's subset once with the pass of the last Material.SetPass.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Render(int material);
    }

    // Draws the mesh of the game object's MeshFilter, one submesh per material.
    public sealed class MeshRenderer : Renderer
    {
    }
}
