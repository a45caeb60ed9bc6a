using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Objects of the engine's built-in resources file, by class and name.
    public sealed class Resources
    {
        // Null when there is no built-in object of that name and class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object GetBuiltinResource(Type type, string path);

        public static T GetBuiltinResource<T>(string path) where T : Object
        {
            return (T)GetBuiltinResource(typeof(T), path);
        }

        // Queues the collection of every asset nothing references any more.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation UnloadUnusedAssets();
    }
}
