using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A bundle of assets opened from bytes, from an uncompressed bundle file or from a download.
    // Its assets are found by path (case folded for A-Z) and type; Unload closes its files.
    public sealed class AssetBundle : Object
    {
        private AssetBundle()
        {
        }

        // Null for a null array; otherwise a request that opens the bundle on the loading thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundleCreateRequest CreateFromMemory(byte[] binary);

        // Null when the file cannot be opened as a bundle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromFile(string path);

        // The main asset, loaded after the objects it needs.
        public extern Object mainAsset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);

        // The first asset of the name that is of the type, or the first component of that type on a
        // game object asset; null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);

        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        // Loads the objects the asset needs on the loading thread; the request's asset is then ready.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetBundleRequest LoadAsync(string name, Type type);

        // Every asset of the type (and, for each game object asset, its first component of it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }

        // Closes the bundle's files; with true its loaded objects are destroyed too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);
    }

    // The opening of a bundle from bytes.
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        private AssetBundleCreateRequest()
        {
        }

        // Null until done, and when the bytes held no bundle that could be opened.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Opens the bundle without checking it against the running engine (call before it is done).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableCompatibilityChecks();
    }

    // The loading of an asset's dependencies from a bundle.
    public sealed class AssetBundleRequest : AsyncOperation
    {
#pragma warning disable 0649
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
#pragma warning restore 0649

        private AssetBundleRequest()
        {
        }

        public Object asset
        {
            get { return m_AssetBundle.Load(m_Path, m_Type); }
        }
    }
}
