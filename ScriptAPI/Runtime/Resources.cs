using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Assets by path from the resource manager's list, the built-in resources by class and name,
    // and every loaded object of a type.
    public sealed class Resources
    {
        // The first asset of the path (case folded) that is of the type, or the first component of
        // that type on a game object asset; null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);

        // Assets by project path exist only in the editor: null in the player.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object LoadAssetAtPath(string assetPath, Type type);

        public static T LoadAssetAtPath<T>(string assetPath) where T : Object
        {
            return (T)LoadAssetAtPath(assetPath, typeof(T));
        }

        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        public static T Load<T>(string path) where T : Object
        {
            return (T)Load(path, typeof(T));
        }

        // Every asset of the type in the folder (or file) at the path.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] LoadAll(string path, Type systemTypeInstance);

        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }

        public static T[] LoadAll<T>(string path) where T : Object
        {
            return ConvertObjects<T>(LoadAll(path, typeof(T)));
        }

        // Every loaded object of the type, hidden objects and assets included.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeAll(Type type);

        public static T[] FindObjectsOfTypeAll<T>() where T : Object
        {
            return ConvertObjects<T>(FindObjectsOfTypeAll(typeof(T)));
        }

        // Deletes the asset from memory; it can be loaded again.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnloadAsset(Object assetToUnload);

        internal static T[] ConvertObjects<T>(Object[] rawObjects) where T : Object
        {
            if (rawObjects == null)
                return null;
            T[] typed = new T[rawObjects.Length];
            for (int i = 0; i < typed.Length; i++)
                typed[i] = (T)rawObjects[i];
            return typed;
        }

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
