using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The base of every collider: a kit shape on the game object while it is active and the collider
    // enabled. Sizes and centres are authored values; the shape takes them through the transform's
    // scale.
    public class Collider : Component
    {
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The rigidbody that carries the shape; null for a static collider.
        public extern Rigidbody attachedRigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The attached rigidbody when the handle is live and the body is none or has its handle
        // already; false sends the caller to the property.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool get_attachedRigidbody_Fast(out Rigidbody result);

        public extern bool isTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Reading gives this collider its own copy of the shared material (made once).
        public extern PhysicMaterial material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 ClosestPointOnBounds(Vector3 position)
        {
            return INTERNAL_CALL_ClosestPointOnBounds(this, ref position);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_ClosestPointOnBounds(Collider self, ref Vector3 position);

        public extern PhysicMaterial sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_bounds(out Bounds value);

        // This collider alone: the ray against its shape, whatever else is in the scene.
        public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance)
        {
            return Internal_Raycast(this, ray, out hitInfo, distance);
        }

        private static bool Internal_Raycast(Collider col, Ray ray, out RaycastHit hitInfo, float distance)
        {
            return INTERNAL_CALL_Internal_Raycast(col, ref ray, out hitInfo, distance);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_Raycast(Collider col, ref Ray ray, out RaycastHit hitInfo, float distance);
    }

    public sealed class BoxCollider : Collider
    {
        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector3 value);

        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector3 value);

        // Half the size.
        public Vector3 extents
        {
            get { return size * 0.5f; }
            set { size = value * 2.0f; }
        }
    }

    public sealed class SphereCollider : Collider
    {
        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector3 value);

        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed class CapsuleCollider : Collider
    {
        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector3 value);

        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 0 along X, 1 along Y, 2 along Z.
        public extern int direction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed class MeshCollider : Collider
    {
        public extern Mesh sharedMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // A second name of the shared mesh.
        public Mesh mesh
        {
            get { return sharedMesh; }
            set { sharedMesh = value; }
        }

        public extern bool convex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool smoothSphereCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
