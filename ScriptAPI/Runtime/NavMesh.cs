using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The scene's nav mesh: its area layers with their names and costs.
    public sealed class NavMesh
    {
        public NavMesh()
        {
        }

        // The cost of walking through an area layer (0 to 31) for every agent that keeps the
        // default; other indices log "Index out of bounds".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetLayerCost(int layer, float cost);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetLayerCost(int layer);

        // The index of the layer with the name, -1 when none has it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetNavMeshLayerFromName(string layerName);

        // Kept for scripts written against older releases: off-mesh links are added and the mesh is
        // restored by the navigation update itself.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AddOffMeshLinks();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RestoreNavMesh();
    }
}
