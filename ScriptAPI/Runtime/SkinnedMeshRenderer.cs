using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How many bones move each vertex; Auto takes the quality level's blend weights.
    public enum SkinQuality
    {
        Auto = 0,
        Bone1 = 1,
        Bone2 = 2,
        Bone4 = 4
    }

    // Draws a mesh whose vertices follow the bone transforms and the mesh's blend shapes. The bone
    // list may hold empty entries; without bones the skeleton of an animator on the game object
    // moves the mesh.
    public class SkinnedMeshRenderer : Renderer
    {
        public extern Transform[] bones
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The space of localBounds; none means the renderer's own transform.
        public extern Transform rootBone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern SkinQuality quality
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

        // Kept for old scripts: always true, and setting it does nothing.
        public bool legacyFlag
        {
            get { return true; }
            set { }
        }

        public extern bool updateWhenOffscreen
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // In the root bone's space; recomputed first when the skin has changed.
        public Bounds localBounds
        {
            get
            {
                Bounds value;
                INTERNAL_get_localBounds(out value);
                return value;
            }
            set { INTERNAL_set_localBounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localBounds(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localBounds(ref Bounds value);

        // Writes this frame's deformed mesh into mesh, in the renderer's own space.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BakeMesh(Mesh mesh);

        // 0 for an index outside the mesh's blend shapes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetBlendShapeWeight(int index);

        // An index outside the mesh's blend shapes is logged and changes nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBlendShapeWeight(int index, float value);
    }
}
