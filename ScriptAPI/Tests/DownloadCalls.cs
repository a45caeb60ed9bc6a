using System.Runtime.CompilerServices;

namespace VorelTests
{
    // The loopback test server of the download binding tests and bounded waits on downloads.
    public static class DownloadCalls
    {
        // Starts the server once per run; its base URL ("http://127.0.0.1:<port>"), null when it
        // could not start.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StartServer();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RequestCount();

        // A header of the last request the server logged, null when it was not sent.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastRequestHeader(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastRequestMethod();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] LastRequestBody();

        // Polls the connections until the download is done or the seconds run out.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool PollUntilDone(VorelEngine.WWW www, double seconds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RunningConnections();

        // A PNG (or a JPEG) of a width x height RGB24 image at the path.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool WriteImageFile(string path, bool png, int width, int height);

        // The native texture format, -1 for no texture.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextureFormatOf(VorelEngine.Texture2D texture);

        // One pass of the connections (the host run loop's per-frame poll).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PollConnections();
    
        // A 4 x 4 texture of the native texture format.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern VorelEngine.Texture2D NewTextureOfFormat(int format);

        // Records the compression request of the image loads until the stop, which answers the last
        // one: 1 asked, 0 not asked, -1 no load.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartImageLoadRecording();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StopImageLoadRecording();
    
        // The absolute paths of the files the cache holds for the URL and version, one a line.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string CachedFiles(string url, int version);
    }
}
