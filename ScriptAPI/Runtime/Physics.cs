using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The global 3D physics settings and the layer collision switches. Every member is native:
    // the settings live in the physics manager and the physics kit; non-finite values are refused
    // there with an error, layers outside 0 to 31 log and change nothing.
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
    }
}
