using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The scene's nav mesh: queries over it (ray casts, paths, closest edges and points, its
    // triangles) and its area layers with their names and costs. Without a nav mesh every query
    // answers false with a reset hit.
    public sealed class NavMesh
    {
        public NavMesh()
        {
        }

        // Walks a straight line over the mesh from the source towards the target within the
        // areas of the mask; true when an edge stops it.
        public static bool Raycast(Vector3 sourcePosition, Vector3 targetPosition, out NavMeshHit hit, int passableMask)
        {
            return INTERNAL_CALL_Raycast(ref sourcePosition, ref targetPosition, out hit, passableMask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Raycast(ref Vector3 sourcePosition, ref Vector3 targetPosition, out NavMeshHit hit,
                                                         int passableMask);

        // Fills the path with the polygons from the source to the target (its corners emptied
        // first, even when the query fails); true when the path holds polygons.
        public static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int passableMask, NavMeshPath path)
        {
            path.ClearCorners();
            return CalculatePathInternal(sourcePosition, targetPosition, passableMask, path);
        }

        private static bool CalculatePathInternal(Vector3 sourcePosition, Vector3 targetPosition, int passableMask, NavMeshPath path)
        {
            return INTERNAL_CALL_CalculatePathInternal(ref sourcePosition, ref targetPosition, passableMask, path);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_CalculatePathInternal(ref Vector3 sourcePosition, ref Vector3 targetPosition,
                                                                       int passableMask, NavMeshPath path);

        // The nearest boundary edge of the mesh around the position.
        public static bool FindClosestEdge(Vector3 sourcePosition, out NavMeshHit hit, int passableMask)
        {
            return INTERNAL_CALL_FindClosestEdge(ref sourcePosition, out hit, passableMask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_FindClosestEdge(ref Vector3 sourcePosition, out NavMeshHit hit, int passableMask);

        // The nearest point of the mesh within maxDistance of the position.
        public static bool SamplePosition(Vector3 sourcePosition, out NavMeshHit hit, float maxDistance, int allowedMask)
        {
            return INTERNAL_CALL_SamplePosition(ref sourcePosition, out hit, maxDistance, allowedMask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_SamplePosition(ref Vector3 sourcePosition, out NavMeshHit hit, float maxDistance,
                                                                int allowedMask);

        // The mesh's ground polygons as triangles with their area layers; new arrays on every call
        // (empty without a nav mesh).
        public static NavMeshTriangulation CalculateTriangulation()
        {
            NavMeshTriangulation triangulation = new NavMeshTriangulation();
            TriangulateInternal(out triangulation.vertices, out triangulation.indices, out triangulation.layers);
            return triangulation;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void TriangulateInternal(out Vector3[] vertices, out int[] indices, out int[] layers);

        // The triangles without their layers; without a nav mesh the outputs are left as they are.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Triangulate(out Vector3[] vertices, out int[] indices);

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
