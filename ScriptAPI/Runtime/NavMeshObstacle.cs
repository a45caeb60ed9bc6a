using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A moving obstacle that agents steer round; with carving on it cuts its shape out of the nav
    // mesh once it has stood still.
    public sealed class NavMeshObstacle : Behaviour
    {
        public NavMeshObstacle()
        {
        }

        // Stored at least 0.00001; the crowd's obstacle takes the new size.
        public extern float height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stored at least 0.00001; the crowd's obstacle takes the new size.
        public extern float radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
            set { INTERNAL_set_velocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_velocity(ref Vector3 value);

        // Turning it on cuts the obstacle out of the mesh; turning it off restores the mesh.
        public extern bool carving
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // How far the obstacle moves before it is cut again.
        public extern float carvingMoveThreshold
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
