using System;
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

    // The avoidance preset an agent steers with: none, then four of rising quality and cost.
    public enum ObstacleAvoidanceType
    {
        NoObstacleAvoidance = 0,
        LowQualityObstacleAvoidance = 1,
        MedQualityObstacleAvoidance = 2,
        GoodQualityObstacleAvoidance = 3,
        HighQualityObstacleAvoidance = 4,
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

        // The simulated position as a transform position; the transform's position off the mesh.
        public Vector3 nextPosition
        {
            get { Vector3 value; INTERNAL_get_nextPosition(out value); return value; }
            set { INTERNAL_set_nextPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_nextPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_nextPosition(ref Vector3 value);

        // The corner the agent steers to; the transform's position off the mesh.
        public Vector3 steeringTarget
        {
            get { Vector3 value; INTERNAL_get_steeringTarget(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_steeringTarget(out Vector3 value);

        // The velocity the agent wants; zero off the mesh.
        public Vector3 desiredVelocity
        {
            get { Vector3 value; INTERNAL_get_desiredVelocity(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_desiredVelocity(out Vector3 value);

        // The end of the current path; the requested destination off the mesh.
        public Vector3 pathEndPosition
        {
            get { Vector3 value; INTERNAL_get_pathEndPosition(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_pathEndPosition(out Vector3 value);

        // The height of the transform above the simulated point; setting it moves the transform while position updates are on.
        public extern float baseOffset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool isOnOffMeshLink
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Opens or closes the off-mesh link the agent is crossing (through its OffMeshLink when it has one).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ActivateCurrentOffMeshLink(bool activated);

        // Ends the crossing of the current off-mesh link.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CompleteOffMeshLink();

        public extern bool autoTraverseOffMeshLink
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool autoBraking
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool autoRepath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Moves the agent by the offset on the mesh (and its transform while position updates are on).
        public void Move(Vector3 offset) { INTERNAL_CALL_Move(this, ref offset); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Move(NavMeshAgent self, ref Vector3 offset);

        // The agent's path as a new object; changing it changes nothing until it is assigned back.
        public NavMeshPath path
        {
            get
            {
                NavMeshPath result = new NavMeshPath();
                CopyPathTo(result);
                return result;
            }
            set
            {
                if (value == null)
                    throw new NullReferenceException();
                SetPath(value);
            }
        }

        // The off-mesh link the agent is crossing; an invalid record when it is on none.
        public OffMeshLinkData currentOffMeshLinkData { get { return GetCurrentOffMeshLinkDataInternal(); } }

        // The next off-mesh link on the agent's path; an invalid record when there is none.
        public OffMeshLinkData nextOffMeshLinkData { get { return GetNextOffMeshLinkDataInternal(); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern OffMeshLinkData GetCurrentOffMeshLinkDataInternal();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern OffMeshLinkData GetNextOffMeshLinkDataInternal();

        // Gives the agent the path's polygons; true when the agent's corridor then ends where the
        // path ends. A path of a mesh that changed since it was computed is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPath(NavMeshPath path);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void CopyPathTo(NavMeshPath path);

        // The nearest boundary edge of the mesh around the agent.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool FindClosestEdge(out NavMeshHit hit);

        // Walks a straight line over the mesh from the agent towards the target with the agent's
        // areas; true when an edge stops it.
        public bool Raycast(Vector3 targetPosition, out NavMeshHit hit) { return INTERNAL_CALL_Raycast(this, ref targetPosition, out hit); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Raycast(NavMeshAgent self, ref Vector3 targetPosition, out NavMeshHit hit);

        // Fills the path from the agent to the target (its corners emptied first, even when the
        // query fails) without walking it; true when the path holds polygons.
        public bool CalculatePath(Vector3 targetPosition, NavMeshPath path)
        {
            path.ClearCorners();
            return CalculatePathInternal(targetPosition, path);
        }

        private bool CalculatePathInternal(Vector3 targetPosition, NavMeshPath path)
        {
            return INTERNAL_CALL_CalculatePathInternal(this, ref targetPosition, path);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_CalculatePathInternal(NavMeshAgent self, ref Vector3 targetPosition, NavMeshPath path);

        // Follows the agent's corners up to maxDistance within the areas of the mask; true when an
        // edge or an area outside the mask stops it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SamplePathPosition(int passableMask, float maxDistance, out NavMeshHit hit);

        // The agent's own cost of an area layer (0 to 31).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLayerCost(int layer, float cost);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetLayerCost(int layer);

        // The areas the agent may walk, one bit per layer.
        public extern int walkableMask
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Degrees per second.
        public extern float angularSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float acceleration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the simulation moves the transform; turning it on snaps the agent to the transform.
        public extern bool updatePosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the simulation turns the transform.
        public extern bool updateRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stored at least 0.00001.
        public extern float radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stored at least 0.00001.
        public extern float height
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern ObstacleAvoidanceType obstacleAvoidanceType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int avoidancePriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
