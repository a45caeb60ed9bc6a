using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The 2D physics tests' native helpers (scenes made natively, the fixed step, query arguments);
    // bodies in Runtime/Mono/Tests/Physics2DCalls.cpp.
    public static class Physics2DCalls
    {
        // A game object at (x, y) with a Rigidbody2D and a unit BoxCollider2D.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject NewBox(string name, float x, float y);

        // A game object with an edge collider from (x - 5, y) to (x + 5, y) and no rigidbody.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject NewFloor(string name, float x, float y);

        // Switches the trigger flag of the game object's first 2D collider.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetTrigger(GameObject gameObject, bool trigger);

        // The game object's first 2D collider and its rigidbody, as the scripts see them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Collider2D ColliderOf(GameObject gameObject);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Rigidbody2D RigidbodyOf(GameObject gameObject);

        // Runs the 2D manager's fixed step count times; false without a 2D world.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FixedSteps(int count);

        // Adds a static box collider of the given size (centred) to the game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Collider2D AddBoxCollider(GameObject gameObject, float width, float height);

        // Adds a circle collider of the given radius (centred) to the game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Collider2D AddCircleCollider(GameObject gameObject, float radius);

        // What the last 2D query call of the script API handed the 2D manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastQueryCall();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LastQueryArguments(out int layerMask, out float minDepth, out float maxDepth, out float distance,
                                                     out int capacity);

        // The 2D manager's ray cast count form (all layers, all depths) called natively count
        // times; the best nanoseconds per call of a few rounds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeRaycastNanoseconds(Vector2 origin, Vector2 direction, float distance, int capacity, int count);

        // Calls the bool setters of the 2D script API with the raw byte value (isKinematic,
        // fixedAngle, simulated on the body; raycastsHitTriggers; IgnoreCollision of a and b).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetBoolsRaw(Rigidbody2D body, Collider2D a, Collider2D b, int raw);

        // Delivers the last fixed step's contact report again rounds times; the best nanoseconds of
        // one report.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double ReportContactsNanoseconds(int rounds);

        // Moves the game object to (x, y) and stops its body.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Place(GameObject gameObject, float x, float y);
    }
}
