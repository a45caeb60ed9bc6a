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

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask);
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
