using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls for the scene script API tests (objects, components, game objects,
    // transforms); bodies in Runtime/Mono/Tests/SceneApiCalls.cpp.
    public static class SceneApiCalls
    {
        // Whether the build registers the engine class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ClassExists(int classID);

        // Adds a component of the engine class through the component rules; null when refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Component AddEngineComponent(GameObject target, int classID);

        // A Transform that belongs to no game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Component MakeLooseComponent();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteLooseComponent(Component loose);

        // Sets the raw 16-bit tag value (one the tag manager may not name).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetRawTag(GameObject target, int tag);

        // The engine class ID of the object behind a handle (-1 for a dead handle).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClassIDOf(Object target);

        // The engine class IDs of the game object's components in list order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] ComponentClassIDs(GameObject target);

        // Turns the parent's child slot back into an unresolved instance ID.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnresolveChildSlot(Transform parent, int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ChildSlotResolved(Transform parent, int index);

        // The pose of the native transform, read natively: position, euler-free rotation and lossy
        // scale as ten floats (x, y, z, qx, qy, qz, qw, sx, sy, sz).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] NativeWorldPose(Transform target);

        // Writes the parent reference alone (no child list changes): a damaged hierarchy for the
        // walks' loop guards; the test restores the slot.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetParentSlot(Transform child, Transform parent);

        // Nanoseconds per call of a native loop reading the world position of the transform.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativePositionNanoseconds(Transform target, int count);

        // Nanoseconds per call of a native loop of a pose setter: 0..4 the engine's SetPosition,
        // SetLocalPosition, SetRotation, SetLocalRotation, SetLocalScale; 5..9 the fast script
        // calls' bodies for the same members.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeSetterNanoseconds(Transform target, int which, int count);

        // The instance ID of the transform of the "resources.assets" prefab (loaded or not).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ResourceTransformInstanceID();

        // A new Transform handle with the instance ID and no cached pointer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Transform HandleWithoutPointer(int instanceID);
    }
}
