using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The global 3D physics settings, the layer collision switches and the scene queries. The
    // settings live in the physics manager and the physics kit; non-finite values are refused there
    // with an error, layers outside 0 to 31 log and change nothing. Casts normalise their direction
    // natively and hit nothing for a direction of length 1e-5 or less.
    public class Physics
    {
        public static Vector3 gravity
        {
            get { Vector3 value; INTERNAL_get_gravity(out value); return value; }
            set { INTERNAL_set_gravity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_gravity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_gravity(ref Vector3 value);

        public static extern float minPenetrationForPenalty { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float bounceThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float sleepVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float sleepAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxAngularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int solverIterationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Kept for old scripts: reads 0, and setting it does nothing.
        public static extern float penetrationPenaltyForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetIgnoreLayerCollision(int layer1, int layer2);

        // Two colliders pass through each other (or collide again); both must have their shapes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreCollision(Collider collider1, Collider collider2, bool ignore);

        // A second name of the bounce threshold.
        public static float bounceThresholdLegacy
        {
            get { return bounceThreshold; }
            set { bounceThreshold = value; }
        }

        public static void IgnoreCollision(Collider collider1, Collider collider2)
        {
            IgnoreCollision(collider1, collider2, true);
        }

        public static void IgnoreLayerCollision(int layer1, int layer2)
        {
            IgnoreLayerCollision(layer1, layer2, true);
        }

        // Every cast and test that takes a mask leaves out layer 2 unless told otherwise; only
        // OverlapSphere takes all layers. A missing distance is no limit.
        private const int kDefaultRaycastLayers = -5;
        private const int kAllLayers = -1;

        // Ray casts --------------------------------------------------------------------------------

        public static bool Raycast(Vector3 origin, Vector3 direction, float distance, int layerMask)
        {
            return Internal_RaycastTest(origin, direction, distance, layerMask);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, float distance)
        {
            return Raycast(origin, direction, distance, kDefaultRaycastLayers);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction)
        {
            return Raycast(origin, direction, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance)
        {
            return Raycast(origin, direction, out hitInfo, distance, kDefaultRaycastLayers);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo)
        {
            return Raycast(origin, direction, out hitInfo, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool Raycast(Ray ray, float distance, int layerMask)
        {
            return Raycast(ray.origin, ray.direction, distance, layerMask);
        }

        public static bool Raycast(Ray ray, float distance)
        {
            return Raycast(ray, distance, kDefaultRaycastLayers);
        }

        public static bool Raycast(Ray ray)
        {
            return Raycast(ray, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance)
        {
            return Raycast(ray, out hitInfo, distance, kDefaultRaycastLayers);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo)
        {
            return Raycast(ray, out hitInfo, Mathf.Infinity, kDefaultRaycastLayers);
        }

        // Every hit along the ray, in no particular order.
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance, int layermask)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layermask);
        }

        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, kDefaultRaycastLayers);
        }

        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static RaycastHit[] RaycastAll(Ray ray, float distance, int layerMask)
        {
            return RaycastAll(ray.origin, ray.direction, distance, layerMask);
        }

        public static RaycastHit[] RaycastAll(Ray ray, float distance)
        {
            return RaycastAll(ray, distance, kDefaultRaycastLayers);
        }

        public static RaycastHit[] RaycastAll(Ray ray)
        {
            return RaycastAll(ray, Mathf.Infinity, kDefaultRaycastLayers);
        }

        // Line casts: a ray from start towards end, as long as the line. The direction stays
        // unnormalised (the native cast normalises it), so a line of no length hits nothing.

        public static bool Linecast(Vector3 start, Vector3 end, int layerMask)
        {
            Vector3 direction = end - start;
            return Raycast(start, direction, direction.magnitude, layerMask);
        }

        public static bool Linecast(Vector3 start, Vector3 end)
        {
            return Linecast(start, end, kDefaultRaycastLayers);
        }

        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo, int layerMask)
        {
            Vector3 direction = end - start;
            return Raycast(start, direction, out hitInfo, direction.magnitude, layerMask);
        }

        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo)
        {
            return Linecast(start, end, out hitInfo, kDefaultRaycastLayers);
        }

        // Overlaps ---------------------------------------------------------------------------------

        public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask)
        {
            return INTERNAL_CALL_OverlapSphere(ref position, radius, layerMask);
        }

        public static Collider[] OverlapSphere(Vector3 position, float radius)
        {
            return INTERNAL_CALL_OverlapSphere(ref position, radius, kAllLayers);
        }

        public static bool CheckSphere(Vector3 position, float radius, int layerMask)
        {
            return INTERNAL_CALL_CheckSphere(ref position, radius, layerMask);
        }

        public static bool CheckSphere(Vector3 position, float radius)
        {
            return INTERNAL_CALL_CheckSphere(ref position, radius, kDefaultRaycastLayers);
        }

        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layermask)
        {
            return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, layermask);
        }

        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius)
        {
            return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, kDefaultRaycastLayers);
        }

        // Capsule and sphere casts: a sphere cast is a capsule cast with both points at its centre.
        // The casts without a record hand the native side a record of their own and drop it.

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance, int layerMask)
        {
            RaycastHit hitInfo = default(RaycastHit);
            return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, layerMask);
        }

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance)
        {
            return CapsuleCast(point1, point2, radius, direction, distance, kDefaultRaycastLayers);
        }

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction)
        {
            return CapsuleCast(point1, point2, radius, direction, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo,
                                       float distance, int layerMask)
        {
            return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, layerMask);
        }

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo,
                                       float distance)
        {
            return CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, kDefaultRaycastLayers);
        }

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo)
        {
            return CapsuleCast(point1, point2, radius, direction, out hitInfo, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance,
                                      int layerMask)
        {
            return Internal_CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, layerMask);
        }

        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo, float distance)
        {
            return SphereCast(origin, radius, direction, out hitInfo, distance, kDefaultRaycastLayers);
        }

        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo)
        {
            return SphereCast(origin, radius, direction, out hitInfo, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool SphereCast(Ray ray, float radius, float distance, int layerMask)
        {
            RaycastHit hitInfo = default(RaycastHit);
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance, layerMask);
        }

        public static bool SphereCast(Ray ray, float radius, float distance)
        {
            return SphereCast(ray, radius, distance, kDefaultRaycastLayers);
        }

        public static bool SphereCast(Ray ray, float radius)
        {
            return SphereCast(ray, radius, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance, layerMask);
        }

        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance)
        {
            return SphereCast(ray, radius, out hitInfo, distance, kDefaultRaycastLayers);
        }

        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo)
        {
            return SphereCast(ray, radius, out hitInfo, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance,
                                                  int layermask)
        {
            return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, layermask);
        }

        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction, float distance)
        {
            return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, kDefaultRaycastLayers);
        }

        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction)
        {
            return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance, int layerMask)
        {
            return CapsuleCastAll(origin, origin, radius, direction, distance, layerMask);
        }

        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance)
        {
            return SphereCastAll(origin, radius, direction, distance, kDefaultRaycastLayers);
        }

        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction)
        {
            return SphereCastAll(origin, radius, direction, Mathf.Infinity, kDefaultRaycastLayers);
        }

        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance, int layerMask)
        {
            return CapsuleCastAll(ray.origin, ray.origin, radius, ray.direction, distance, layerMask);
        }

        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance)
        {
            return SphereCastAll(ray, radius, distance, kDefaultRaycastLayers);
        }

        public static RaycastHit[] SphereCastAll(Ray ray, float radius)
        {
            return SphereCastAll(ray, radius, Mathf.Infinity, kDefaultRaycastLayers);
        }

        private static bool Internal_Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layermask)
        {
            return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layermask);
        }

        private static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, out RaycastHit hitInfo,
                                                 float distance, int layermask)
        {
            return INTERNAL_CALL_Internal_CapsuleCast(ref point1, ref point2, radius, ref direction, out hitInfo, distance, layermask);
        }

        private static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float distance, int layermask)
        {
            return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, layermask);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_Raycast(ref Vector3 origin, ref Vector3 direction, out RaycastHit hitInfo,
                                                                  float distance, int layermask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_CapsuleCast(ref Vector3 point1, ref Vector3 point2, float radius,
                                                                      ref Vector3 direction, out RaycastHit hitInfo, float distance,
                                                                      int layermask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_RaycastTest(ref Vector3 origin, ref Vector3 direction, float distance,
                                                                      int layermask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit[] INTERNAL_CALL_RaycastAll(ref Vector3 origin, ref Vector3 direction, float distance,
                                                                    int layermask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider[] INTERNAL_CALL_OverlapSphere(ref Vector3 position, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit[] INTERNAL_CALL_CapsuleCastAll(ref Vector3 point1, ref Vector3 point2, float radius,
                                                                        ref Vector3 direction, float distance, int layermask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_CheckSphere(ref Vector3 position, float radius, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_CheckCapsule(ref Vector3 start, ref Vector3 end, float radius, int layermask);
    }
}
