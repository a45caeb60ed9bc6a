using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A download over HTTP (or from a file URL), or a cached bundle download by URL, version and
    // CRC. The native download lives from the constructor to Dispose or the finalizer; every call
    // after that raises NullReferenceException "WWW class has already been disposed.".
    public sealed partial class WWW : IDisposable
    {
        // The native download; the first field (the engine reads it there).
        internal IntPtr m_Ptr;

        public WWW(string url)
        {
            InitWWW(url, null, null);
        }

        public WWW(string url, byte[] postData)
        {
            InitWWW(url, postData, null);
        }

        // A post of the form: its header table is read first, then its body.
        public WWW(string url, WWWForm form)
        {
            string[] headers = FlattenHeaders(form.headers);
            InitWWW(url, form.data, headers);
        }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        public WWW(string url, byte[] postData, Dictionary<string, string> headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        // Headers as name, value pairs in one array: a later pair with the same name wins and an
        // odd last element is ignored.
        public WWW(string url, byte[] postData, string[] headerPairs)
        {
            InitWWW(url, postData, headerPairs);
        }

        // A cached bundle download: the bundle comes from the download cache when this version is
        // there, else it is downloaded into it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern WWW(string url, int version, uint crc);

        public static WWW LoadCached(string url, int version, uint crc)
        {
            return new WWW(url, version, crc);
        }

        public static WWW LoadCached(string url, int version)
        {
            return LoadCached(url, version, 0);
        }

        // A download whose texture is asked for at once: the placeholder until the transfer is done.
        public static Texture2D TextureFromURL(string url)
        {
            return new WWW(url).texture;
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DestroyWWW(bool cancel);

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int bytesDownloaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int size { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioClip oggVorbis { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern ThreadPriority threadPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public Texture2D texture
        {
            get { return GetTexture(false); }
        }

        public Texture2D textureNonReadable
        {
            get { return GetTexture(true); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Texture2D GetTexture(bool markNonReadable);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);

        public AudioClip audioClip
        {
            get { return GetAudioClip(true); }
        }

        public AudioClip GetAudioClip(bool threeD)
        {
            return GetAudioClip(threeD, false);
        }

        public AudioClip GetAudioClip(bool threeD, bool stream)
        {
            return GetAudioClip(threeD, stream, AudioType.UNKNOWN);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClip GetAudioClip(bool threeD, bool stream, AudioType audioType);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadVorelWeb();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool enforceWebSecurityRestrictions();

        // The text of a URL, fetched synchronously ("" when the download fails; the error is logged).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string GetURL(string url);
    }
}
