using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How far an agent's path reaches its destination.
    public enum NavMeshPathStatus
    {
        PathComplete = 0,
        PathPartial = 1,
        PathInvalid = 2,
    }

    // An agent walking the scene's nav mesh in the crowd. Calls that need the crowd (setting a
    // destination, the remaining distance, stopping, resuming, resetting the path) log an error and
    // answer a neutral value while the agent has not been placed on a nav mesh.
    public sealed class NavMeshAgent : Behaviour
    {
        public NavMeshAgent()
        {
        }

        // Sets the point to walk to and requests a path; false when the agent is not on a mesh or no
        // polygon is near the point.
        public bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(this, ref target); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_SetDestination(NavMeshAgent self, ref Vector3 target);

        // The target of the current path, else the mesh point the last destination was projected to.
        public Vector3 destination
        {
            get { Vector3 value; INTERNAL_get_destination(out value); return value; }
            set { INTERNAL_set_destination(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_destination(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_destination(ref Vector3 value);

        public extern float stoppingDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The crowd agent's velocity; zero, and not settable, while the agent is off the mesh.
        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
            set { INTERNAL_set_velocity(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_velocity(ref Vector3 value);

        // The distance left along the path; infinity while the agent is off the mesh.
        public extern float remainingDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool hasPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool pathPending
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isPathStale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern NavMeshPathStatus pathStatus
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The top speed in world units per second (stored within [0, 1e15]).
        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Moves the agent to the position and places it in the crowd again; true when it got a slot.
        public bool Warp(Vector3 newPosition) { return INTERNAL_CALL_Warp(this, ref newPosition); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Warp(NavMeshAgent self, ref Vector3 newPosition);

        // Stops on the path; with stopUpdates the velocity is zeroed and position updates pause too.
        public void Stop() { Stop(false); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop(bool stopUpdates);

        // Walks on after Stop.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Resume();

        // Drops the path and the destination.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ResetPath();
    }
}
