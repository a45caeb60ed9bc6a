using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // One detail level: the fraction of the screen height below which the next level takes over,
    // and the renderers drawn at this level.
    public struct LOD
    {
        public float screenRelativeTransitionHeight;
        public Renderer[] renderers;

        public LOD(float screenRelativeTransitionHeight, Renderer[] renderers)
        {
            this.screenRelativeTransitionHeight = screenRelativeTransitionHeight;
            this.renderers = renderers;
        }
    }

    // Up to eight detail levels of one object. SetLODS refuses heights that do not decrease and
    // keeps the first eight levels; the group's own enabled flag registers it with the cameras'
    // level selection.
    public sealed class LODGroup : Component
    {
        public Vector3 localReferencePoint
        {
            get { Vector3 value; INTERNAL_get_localReferencePoint(out value); return value; }
            set { INTERNAL_set_localReferencePoint(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localReferencePoint(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localReferencePoint(ref Vector3 value);

        public extern float size { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int lodCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Reference point and size from the bounds of the listed renderers.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateBounds();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLODS(LOD[] scriptingLODs);

        // Level index for every camera; a negative index returns to automatic choice.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ForceLOD(int index);
    }
}
