using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // What a 2D cast hit: a second point of the hit (the contact point again for rays and lines, the
    // cast shape's position at impact for shape casts), the contact point, the surface normal, the
    // fraction along the cast (the distance for casts of infinite distance) and the collider. Filled
    // natively member by member; a record without a collider is no hit.
    public struct RaycastHit2D
    {
#pragma warning disable 649
        private Vector2 m_Centroid;
        private Vector2 m_Point;
        private Vector2 m_Normal;
        private float m_Fraction;
        private Collider2D m_Collider;
#pragma warning restore 649

        public Vector2 centroid { get { return m_Centroid; } set { m_Centroid = value; } }
        public Vector2 point { get { return m_Point; } set { m_Point = value; } }
        public Vector2 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float fraction { get { return m_Fraction; } set { m_Fraction = value; } }
        public Collider2D collider { get { return m_Collider; } }

        // The body holding the collider's shapes; null without a collider (or a destroyed one).
        public Rigidbody2D rigidbody { get { return collider != null ? collider.attachedRigidbody : null; } }

        // The body's transform, else the collider's own, else null.
        public Transform transform
        {
            get
            {
                Rigidbody2D body = rigidbody;
                if (body != null)
                    return body.transform;
                if (collider != null)
                    return collider.transform;
                return null;
            }
        }

        // Hits before empty records, hits by fraction; an empty record is after everything.
        public int CompareTo(RaycastHit2D other)
        {
            if (collider == null)
                return 1;
            if (other.collider == null)
                return -1;
            return fraction.CompareTo(other.fraction);
        }

        public static implicit operator bool(RaycastHit2D hit)
        {
            return hit.collider != null;
        }
    }

    // The 2D world from scripts: its settings, the collider and layer ignore rules and every query.
    // The short forms fill in the layer mask (all layers but 2), the depth range (-infinity to
    // +infinity) and the distance (+infinity). All work is native.
    public class Physics2D
    {
        private const int DefaultRaycastLayers = -5;

        // The bodies SetDraggedBodiesKinematic made kinematic, restored by its next call.
        private static List<Rigidbody2D> m_LastDisabledRigidbody2D;

        static Physics2D()
        {
            m_LastDisabledRigidbody2D = new List<Rigidbody2D>();
        }

        public Physics2D()
        {
        }

        public static extern int velocityIterations { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int positionIterations { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool raycastsHitTriggers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float velocityThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxLinearCorrection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxAngularCorrection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxTranslationSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float maxRotationSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float baumgarteScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float baumgarteTOIScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float timeToSleep { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float linearSleepTolerance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float angularSleepTolerance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static Vector2 gravity
        {
            get { Vector2 value; INTERNAL_get_gravity(out value); return value; }
            set { INTERNAL_set_gravity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_gravity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_gravity(ref Vector2 value);

        // ---- Ignore rules ----
        public static void IgnoreCollision(Collider2D collider1, Collider2D collider2) { IgnoreCollision(collider1, collider2, true); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreCollision(Collider2D collider1, Collider2D collider2, bool ignore);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetIgnoreCollision(Collider2D collider1, Collider2D collider2);
        public static void IgnoreLayerCollision(int layer1, int layer2) { IgnoreLayerCollision(layer1, layer2, true); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetIgnoreLayerCollision(int layer1, int layer2);

        // Restores the bodies the last call made kinematic; when dragging, makes the dynamic bodies
        // under the given objects (active ones, children included) kinematic and remembers them.
        public static void SetDraggedBodiesKinematic(bool dragging, GameObject[] draggedObjects)
        {
            foreach (Rigidbody2D body in m_LastDisabledRigidbody2D)
            {
                // A body destroyed since is skipped.
                if (body != null)
                    body.isKinematic = false;
            }
            m_LastDisabledRigidbody2D.Clear();
            if (!dragging || draggedObjects == null)
                return;
            foreach (GameObject gameObject in draggedObjects)
            {
                if (gameObject == null)
                    continue;
                foreach (Rigidbody2D body in gameObject.GetComponentsInChildren<Rigidbody2D>(false))
                {
                    if (body.isKinematic)
                        continue;
                    body.isKinematic = true;
                    m_LastDisabledRigidbody2D.Add(body);
                }
            }
        }

        // ---- Linecast ----
        private static void Internal_Linecast(Vector2 start, Vector2 end, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit)
        {
            INTERNAL_CALL_Internal_Linecast(ref start, ref end, layerMask, minDepth, maxDepth, out raycastHit);
        }
        public static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask, float minDepth, float maxDepth)
        {
            RaycastHit2D raycastHit = new RaycastHit2D();
            Internal_Linecast(start, end, layerMask, minDepth, maxDepth, out raycastHit);
            return raycastHit;
        }
        public static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask, float minDepth) { return Linecast(start, end, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask) { return Linecast(start, end, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D Linecast(Vector2 start, Vector2 end) { return Linecast(start, end, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_LinecastAll(ref start, ref end, layerMask, minDepth, maxDepth); }
        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end, int layerMask, float minDepth)
        { return INTERNAL_CALL_LinecastAll(ref start, ref end, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end, int layerMask)
        { return INTERNAL_CALL_LinecastAll(ref start, ref end, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end)
        { return INTERNAL_CALL_LinecastAll(ref start, ref end, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_LinecastNonAlloc(ref start, ref end, results, layerMask, minDepth, maxDepth); }
        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results, int layerMask, float minDepth)
        { return INTERNAL_CALL_LinecastNonAlloc(ref start, ref end, results, layerMask, minDepth, Mathf.Infinity); }
        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results, int layerMask)
        { return INTERNAL_CALL_LinecastNonAlloc(ref start, ref end, results, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results)
        { return INTERNAL_CALL_LinecastNonAlloc(ref start, ref end, results, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_Linecast(ref Vector2 start, ref Vector2 end, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit2D[] INTERNAL_CALL_LinecastAll(ref Vector2 start, ref Vector2 end, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_LinecastNonAlloc(ref Vector2 start, ref Vector2 end, RaycastHit2D[] results, int layerMask, float minDepth, float maxDepth);

        // ---- Raycast ----
        private static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit)
        {
            INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, distance, layerMask, minDepth, maxDepth, out raycastHit);
        }
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        {
            RaycastHit2D raycastHit = new RaycastHit2D();
            Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, out raycastHit);
            return raycastHit;
        }
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth) { return Raycast(origin, direction, distance, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) { return Raycast(origin, direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance) { return Raycast(origin, direction, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction) { return Raycast(origin, direction, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask, minDepth, maxDepth); }
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth)
        { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance, int layerMask)
        { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance)
        { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction)
        { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_RaycastNonAlloc(ref origin, ref direction, results, distance, layerMask, minDepth, maxDepth); }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth)
        { return INTERNAL_CALL_RaycastNonAlloc(ref origin, ref direction, results, distance, layerMask, minDepth, Mathf.Infinity); }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask)
        { return INTERNAL_CALL_RaycastNonAlloc(ref origin, ref direction, results, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance)
        { return INTERNAL_CALL_RaycastNonAlloc(ref origin, ref direction, results, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results)
        { return INTERNAL_CALL_RaycastNonAlloc(ref origin, ref direction, results, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_Raycast(ref Vector2 origin, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit2D[] INTERNAL_CALL_RaycastAll(ref Vector2 origin, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_RaycastNonAlloc(ref Vector2 origin, ref Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth);

        // ---- CircleCast ----
        private static void Internal_CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit)
        {
            INTERNAL_CALL_Internal_CircleCast(ref origin, radius, ref direction, distance, layerMask, minDepth, maxDepth, out raycastHit);
        }
        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        {
            RaycastHit2D raycastHit = new RaycastHit2D();
            Internal_CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth, out raycastHit);
            return raycastHit;
        }
        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask, float minDepth) { return CircleCast(origin, radius, direction, distance, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask) { return CircleCast(origin, radius, direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance) { return CircleCast(origin, radius, direction, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction) { return CircleCast(origin, radius, direction, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_CircleCastAll(ref origin, radius, ref direction, distance, layerMask, minDepth, maxDepth); }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask, float minDepth)
        { return INTERNAL_CALL_CircleCastAll(ref origin, radius, ref direction, distance, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction, float distance, int layerMask)
        { return INTERNAL_CALL_CircleCastAll(ref origin, radius, ref direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction, float distance)
        { return INTERNAL_CALL_CircleCastAll(ref origin, radius, ref direction, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction)
        { return INTERNAL_CALL_CircleCastAll(ref origin, radius, ref direction, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_CircleCastNonAlloc(ref origin, radius, ref direction, results, distance, layerMask, minDepth, maxDepth); }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth)
        { return INTERNAL_CALL_CircleCastNonAlloc(ref origin, radius, ref direction, results, distance, layerMask, minDepth, Mathf.Infinity); }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask)
        { return INTERNAL_CALL_CircleCastNonAlloc(ref origin, radius, ref direction, results, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results, float distance)
        { return INTERNAL_CALL_CircleCastNonAlloc(ref origin, radius, ref direction, results, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results)
        { return INTERNAL_CALL_CircleCastNonAlloc(ref origin, radius, ref direction, results, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_CircleCast(ref Vector2 origin, float radius, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit2D[] INTERNAL_CALL_CircleCastAll(ref Vector2 origin, float radius, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_CircleCastNonAlloc(ref Vector2 origin, float radius, ref Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth);

        // ---- BoxCast ----
        private static void Internal_BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit)
        {
            INTERNAL_CALL_Internal_BoxCast(ref origin, ref size, angle, ref direction, distance, layerMask, minDepth, maxDepth, out raycastHit);
        }
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        {
            RaycastHit2D raycastHit = new RaycastHit2D();
            Internal_BoxCast(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, out raycastHit);
            return raycastHit;
        }
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask, float minDepth) { return BoxCast(origin, size, angle, direction, distance, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask) { return BoxCast(origin, size, angle, direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance) { return BoxCast(origin, size, angle, direction, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction) { return BoxCast(origin, size, angle, direction, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_BoxCastAll(ref origin, ref size, angle, ref direction, distance, layerMask, minDepth, maxDepth); }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask, float minDepth)
        { return INTERNAL_CALL_BoxCastAll(ref origin, ref size, angle, ref direction, distance, layerMask, minDepth, Mathf.Infinity); }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, int layerMask)
        { return INTERNAL_CALL_BoxCastAll(ref origin, ref size, angle, ref direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance)
        { return INTERNAL_CALL_BoxCastAll(ref origin, ref size, angle, ref direction, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction)
        { return INTERNAL_CALL_BoxCastAll(ref origin, ref size, angle, ref direction, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, results, distance, layerMask, minDepth, maxDepth); }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth)
        { return INTERNAL_CALL_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, results, distance, layerMask, minDepth, Mathf.Infinity); }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results, float distance, int layerMask)
        { return INTERNAL_CALL_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, results, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results, float distance)
        { return INTERNAL_CALL_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, results, distance, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results)
        { return INTERNAL_CALL_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, results, Mathf.Infinity, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_BoxCast(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, out RaycastHit2D raycastHit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit2D[] INTERNAL_CALL_BoxCastAll(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_BoxCastNonAlloc(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth);

        // ---- GetRayIntersection ----
        private static void Internal_GetRayIntersection(Ray ray, float distance, int layerMask, out RaycastHit2D raycastHit)
        {
            INTERNAL_CALL_Internal_GetRayIntersection(ref ray, distance, layerMask, out raycastHit);
        }
        public static RaycastHit2D GetRayIntersection(Ray ray, float distance, int layerMask)
        {
            RaycastHit2D raycastHit = new RaycastHit2D();
            Internal_GetRayIntersection(ray, distance, layerMask, out raycastHit);
            return raycastHit;
        }
        public static RaycastHit2D GetRayIntersection(Ray ray, float distance) { return GetRayIntersection(ray, distance, DefaultRaycastLayers); }
        public static RaycastHit2D GetRayIntersection(Ray ray) { return GetRayIntersection(ray, Mathf.Infinity, DefaultRaycastLayers); }
        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance, int layerMask)
        { return INTERNAL_CALL_GetRayIntersectionAll(ref ray, distance, layerMask); }
        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance)
        { return INTERNAL_CALL_GetRayIntersectionAll(ref ray, distance, DefaultRaycastLayers); }
        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray)
        { return INTERNAL_CALL_GetRayIntersectionAll(ref ray, Mathf.Infinity, DefaultRaycastLayers); }
        public static int GetRayIntersectionNonAlloc(Ray ray, RaycastHit2D[] results, float distance, int layerMask)
        { return INTERNAL_CALL_GetRayIntersectionNonAlloc(ref ray, results, distance, layerMask); }
        public static int GetRayIntersectionNonAlloc(Ray ray, RaycastHit2D[] results, float distance)
        { return INTERNAL_CALL_GetRayIntersectionNonAlloc(ref ray, results, distance, DefaultRaycastLayers); }
        public static int GetRayIntersectionNonAlloc(Ray ray, RaycastHit2D[] results)
        { return INTERNAL_CALL_GetRayIntersectionNonAlloc(ref ray, results, Mathf.Infinity, DefaultRaycastLayers); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_GetRayIntersection(ref Ray ray, float distance, int layerMask, out RaycastHit2D raycastHit);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit2D[] INTERNAL_CALL_GetRayIntersectionAll(ref Ray ray, float distance, int layerMask);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_GetRayIntersectionNonAlloc(ref Ray ray, RaycastHit2D[] results, float distance, int layerMask);

        // ---- OverlapPoint ----
        public static Collider2D OverlapPoint(Vector2 point, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapPoint(ref point, layerMask, minDepth, maxDepth); }
        public static Collider2D OverlapPoint(Vector2 point, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapPoint(ref point, layerMask, minDepth, Mathf.Infinity); }
        public static Collider2D OverlapPoint(Vector2 point, int layerMask)
        { return INTERNAL_CALL_OverlapPoint(ref point, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static Collider2D OverlapPoint(Vector2 point)
        { return INTERNAL_CALL_OverlapPoint(ref point, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider2D INTERNAL_CALL_OverlapPoint(ref Vector2 point, int layerMask, float minDepth, float maxDepth);
        public static Collider2D[] OverlapPointAll(Vector2 point, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapPointAll(ref point, layerMask, minDepth, maxDepth); }
        public static Collider2D[] OverlapPointAll(Vector2 point, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapPointAll(ref point, layerMask, minDepth, Mathf.Infinity); }
        public static Collider2D[] OverlapPointAll(Vector2 point, int layerMask)
        { return INTERNAL_CALL_OverlapPointAll(ref point, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static Collider2D[] OverlapPointAll(Vector2 point)
        { return INTERNAL_CALL_OverlapPointAll(ref point, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider2D[] INTERNAL_CALL_OverlapPointAll(ref Vector2 point, int layerMask, float minDepth, float maxDepth);
        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapPointNonAlloc(ref point, results, layerMask, minDepth, maxDepth); }
        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapPointNonAlloc(ref point, results, layerMask, minDepth, Mathf.Infinity); }
        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results, int layerMask)
        { return INTERNAL_CALL_OverlapPointNonAlloc(ref point, results, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results)
        { return INTERNAL_CALL_OverlapPointNonAlloc(ref point, results, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_OverlapPointNonAlloc(ref Vector2 point, Collider2D[] results, int layerMask, float minDepth, float maxDepth);

        // ---- OverlapCircle ----
        public static Collider2D OverlapCircle(Vector2 point, float radius, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapCircle(ref point, radius, layerMask, minDepth, maxDepth); }
        public static Collider2D OverlapCircle(Vector2 point, float radius, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapCircle(ref point, radius, layerMask, minDepth, Mathf.Infinity); }
        public static Collider2D OverlapCircle(Vector2 point, float radius, int layerMask)
        { return INTERNAL_CALL_OverlapCircle(ref point, radius, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static Collider2D OverlapCircle(Vector2 point, float radius)
        { return INTERNAL_CALL_OverlapCircle(ref point, radius, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider2D INTERNAL_CALL_OverlapCircle(ref Vector2 point, float radius, int layerMask, float minDepth, float maxDepth);
        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapCircleAll(ref point, radius, layerMask, minDepth, maxDepth); }
        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapCircleAll(ref point, radius, layerMask, minDepth, Mathf.Infinity); }
        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius, int layerMask)
        { return INTERNAL_CALL_OverlapCircleAll(ref point, radius, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius)
        { return INTERNAL_CALL_OverlapCircleAll(ref point, radius, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider2D[] INTERNAL_CALL_OverlapCircleAll(ref Vector2 point, float radius, int layerMask, float minDepth, float maxDepth);
        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapCircleNonAlloc(ref point, radius, results, layerMask, minDepth, maxDepth); }
        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapCircleNonAlloc(ref point, radius, results, layerMask, minDepth, Mathf.Infinity); }
        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results, int layerMask)
        { return INTERNAL_CALL_OverlapCircleNonAlloc(ref point, radius, results, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results)
        { return INTERNAL_CALL_OverlapCircleNonAlloc(ref point, radius, results, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_OverlapCircleNonAlloc(ref Vector2 point, float radius, Collider2D[] results, int layerMask, float minDepth, float maxDepth);

        // ---- OverlapArea ----
        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapArea(ref pointA, ref pointB, layerMask, minDepth, maxDepth); }
        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapArea(ref pointA, ref pointB, layerMask, minDepth, Mathf.Infinity); }
        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB, int layerMask)
        { return INTERNAL_CALL_OverlapArea(ref pointA, ref pointB, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB)
        { return INTERNAL_CALL_OverlapArea(ref pointA, ref pointB, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider2D INTERNAL_CALL_OverlapArea(ref Vector2 pointA, ref Vector2 pointB, int layerMask, float minDepth, float maxDepth);
        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapAreaAll(ref pointA, ref pointB, layerMask, minDepth, maxDepth); }
        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapAreaAll(ref pointA, ref pointB, layerMask, minDepth, Mathf.Infinity); }
        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB, int layerMask)
        { return INTERNAL_CALL_OverlapAreaAll(ref pointA, ref pointB, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB)
        { return INTERNAL_CALL_OverlapAreaAll(ref pointA, ref pointB, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider2D[] INTERNAL_CALL_OverlapAreaAll(ref Vector2 pointA, ref Vector2 pointB, int layerMask, float minDepth, float maxDepth);
        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results, int layerMask, float minDepth, float maxDepth)
        { return INTERNAL_CALL_OverlapAreaNonAlloc(ref pointA, ref pointB, results, layerMask, minDepth, maxDepth); }
        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results, int layerMask, float minDepth)
        { return INTERNAL_CALL_OverlapAreaNonAlloc(ref pointA, ref pointB, results, layerMask, minDepth, Mathf.Infinity); }
        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results, int layerMask)
        { return INTERNAL_CALL_OverlapAreaNonAlloc(ref pointA, ref pointB, results, layerMask, Mathf.NegativeInfinity, Mathf.Infinity); }
        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results)
        { return INTERNAL_CALL_OverlapAreaNonAlloc(ref pointA, ref pointB, results, DefaultRaycastLayers, Mathf.NegativeInfinity, Mathf.Infinity); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_OverlapAreaNonAlloc(ref Vector2 pointA, ref Vector2 pointB, Collider2D[] results, int layerMask, float minDepth, float maxDepth);

    }
}
