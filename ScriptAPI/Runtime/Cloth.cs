using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How far one vertex of a skinned cloth may leave its skinned position, and its collision
    // sphere. Same layout as the native record.
    public struct ClothSkinningCoefficient
    {
        public float maxDistance;
        public float maxDistanceBias;
        public float collisionSphereRadius;
        public float collisionSphereDistance;
    }

    // The settings every simulated cloth shares, and its simulated vertices and normals.
    public class Cloth : Component
    {
        public extern float bendingStiffness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stretchingStiffness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float damping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float thickness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // A constant acceleration in world space, on top of gravity.
        public Vector3 externalAcceleration
        {
            get { Vector3 value = default(Vector3); INTERNAL_get_externalAcceleration(out value); return value; }
            set { INTERNAL_set_externalAcceleration(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_externalAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_externalAcceleration(ref Vector3 value);

        // The range of a random acceleration drawn anew every fixed step.
        public Vector3 randomAcceleration
        {
            get { Vector3 value = default(Vector3); INTERNAL_get_randomAcceleration(out value); return value; }
            set { INTERNAL_set_randomAcceleration(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_randomAcceleration(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_randomAcceleration(ref Vector3 value);

        public extern bool useGravity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool selfCollision { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // New arrays of the simulated vertices and normals (world space for an interactive cloth).
        public extern Vector3[] vertices { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector3[] normals { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // A free cloth in the world: it collides, tears, takes forces and hangs from colliders.
    public sealed class InteractiveCloth : Cloth
    {
        public extern Mesh mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float friction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float density { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pressure { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float collisionResponse { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float tearFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float attachmentTearFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float attachmentResponse { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isTeared { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Pushes the vertices within radius of the position, less the farther they are.
        public void AddForceAtPosition(Vector3 force, Vector3 position, float radius, ForceMode mode)
        {
            INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, radius, mode);
        }

        public void AddForceAtPosition(Vector3 force, Vector3 position, float radius)
        {
            INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, radius, ForceMode.Force);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddForceAtPosition(InteractiveCloth self, ref Vector3 force, ref Vector3 position, float radius,
                                                                    ForceMode mode);

        // Pins the vertices inside the collider to it; a null collider does nothing.
        public void AttachToCollider(Collider collider, bool tearable) { AttachToCollider(collider, tearable, false); }
        public void AttachToCollider(Collider collider) { AttachToCollider(collider, false, false); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AttachToCollider(Collider collider, bool tearable, bool twoWayInteraction);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DetachFromCollider(Collider collider);
    }

    // A cloth that follows the skinned mesh renderer of its game object, each vertex within the
    // limits of its coefficient.
    public sealed class SkinnedCloth : Cloth
    {
        // A new array, one coefficient per mesh vertex; writing an array of another length logs an
        // error and changes nothing.
        public extern ClothSkinningCoefficient[] coefficients { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float worldVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float worldAccelerationScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Fades the simulation in or out over half a second.
        public void SetEnabledFading(bool enabled) { SetEnabledFading(enabled, 0.5f); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetEnabledFading(bool enabled, float interpolationTime);
    }

    // Draws the interactive cloth of its game object.
    public sealed class ClothRenderer : Renderer
    {
        public extern bool pauseWhenNotVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
