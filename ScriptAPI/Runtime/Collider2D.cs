using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The base of the 2D colliders (box, circle, edge, polygon): the trigger flag, the body that
    // holds the shapes, the shape count, the world bounds, the point test and the shared material.
    // All of it is native; a destroyed collider raises in the call.
    public class Collider2D : Behaviour
    {
        public Collider2D()
        {
        }

        public extern bool isTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The Rigidbody2D whose body holds the collider's shapes; null without shapes or on the
        // world's ground body.
        public extern Rigidbody2D attachedRigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int shapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Bounds bounds
        {
            get
            {
                Bounds value = new Bounds();
                INTERNAL_get_bounds(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_bounds(out Bounds value);

        public bool OverlapPoint(Vector2 point) { return INTERNAL_CALL_OverlapPoint(this, ref point); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_OverlapPoint(Collider2D self, ref Vector2 point);

        // Null reads as the default material of the 2D settings.
        public extern PhysicsMaterial2D sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public sealed class CircleCollider2D : Collider2D
    {
        public CircleCollider2D()
        {
        }

        public Vector2 center { get { Vector2 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector2 value);

        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public sealed class BoxCollider2D : Collider2D
    {
        public BoxCollider2D()
        {
        }

        public Vector2 center { get { Vector2 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector2 value);

        public Vector2 size { get { Vector2 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector2 value);
    }

    // An open chain of edges through its points (at least two).
    public sealed class EdgeCollider2D : Collider2D
    {
        public EdgeCollider2D()
        {
        }

        // Back to the two points (-0.5, 0) and (0.5, 0).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Reset();

        public extern int edgeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int pointCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A copy; an assignment of fewer than two points is logged and changes nothing.
        public extern Vector2[] points { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Closed paths of points (concave, overlapping or nested) made into convex shapes.
    public sealed class PolygonCollider2D : Collider2D
    {
        public PolygonCollider2D()
        {
        }

        // The first path (a copy); assigning makes the polygon exactly this one path.
        public extern Vector2[] points { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector2[] GetPath(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPath(int index, Vector2[] points);

        public extern int pathCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetTotalPointCount();

        // A regular polygon of the given sides, the first point straight above the offset.
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset) { INTERNAL_CALL_CreatePrimitive(this, sides, ref scale, ref offset); }
        public void CreatePrimitive(int sides, Vector2 scale) { CreatePrimitive(sides, scale, Vector2.zero); }
        public void CreatePrimitive(int sides) { CreatePrimitive(sides, Vector2.one, Vector2.zero); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_CreatePrimitive(PolygonCollider2D self, int sides, ref Vector2 scale, ref Vector2 offset);
    }
}
