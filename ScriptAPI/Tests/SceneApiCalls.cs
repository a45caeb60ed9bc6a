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
    }
}
