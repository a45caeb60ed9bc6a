using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Read-backs of the physics kit, native references of the benchmarks and controls for the
    // physics tests; bodies in
    // Runtime/Mono/Tests/PhysicsCalls.cpp.
    public static class PhysicsCalls
    {
        // A kit parameter in the kit's own form (NaN without a kit).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float KitParameter(int parameter);

        // The active scene's gravity and group-collision flag.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3 SceneGravity();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SceneGroupsCollide(int group1, int group2);

        // The material's kit index (-1 without a kit material) and whether the scene holds a
        // material at an index.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KitMaterialIndex(PhysicMaterial material);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SceneHasMaterial(int index);

        // A value of the scene material: field 0 dynamic friction, 1 static friction, 2 restitution,
        // 3 friction combine code, 4 restitution combine code.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float SceneMaterialValue(int index, int field);

        // Points the handle at another object (its instance ID and cached pointer), as a recycled
        // wrapper would.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PointHandleAt(Object handle, Object target);

        // The active scene's static shapes; the collision group of a collider's shape and the group
        // of its actor (-1 without a shape).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StaticShapeCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ShapeGroup(Collider collider);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ActorGroup(Collider collider);

        // The scene's pair flags of two colliders' shapes (-1 when either has no shape).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ShapePairFlags(Collider collider1, Collider collider2);

        // Nanoseconds per call of count native PhysicsManager::Raycast calls (the script path's
        // reference), and of count native all-hit casts alone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeRaycastNanoseconds(Vector3 origin, Vector3 direction, int count);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeRaycastAllNanoseconds(Vector3 origin, Vector3 direction, int count);

        // Error and log messages of the engine between the two calls, one per line.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartLogCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StopLogCapture();
    }
}
