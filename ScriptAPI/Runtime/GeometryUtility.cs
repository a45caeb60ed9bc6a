using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Frustum planes of a projection and the test of a box against a set of planes.
    public sealed class GeometryUtility
    {
        // Left, right, bottom, top, near, far; normals point inside.
        public static Plane[] CalculateFrustumPlanes(Camera camera)
        {
            return CalculateFrustumPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
        }

        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }

        private static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix)
        {
            INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes, ref Matrix4x4 worldToProjectionMatrix);

        // False when the box lies wholly behind any plane of the array.
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds) { return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds);
    }
}
