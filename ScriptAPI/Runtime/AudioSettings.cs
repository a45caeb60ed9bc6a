using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The output speaker layouts (the audio kit's numbers).
    public enum AudioSpeakerMode
    {
        Raw = 0,
        Mono = 1,
        Stereo = 2,
        Quad = 3,
        Surround = 4,
        Mode5point1 = 5,
        Mode7point1 = 6
    }

    // The audio system's output settings and its mixing clock.
    public static class AudioSettings
    {
        // The speaker mode of the output driver's control panel.
        public static extern AudioSpeakerMode driverCaps { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Setting a mode other than the running one restarts the audio system.
        public static extern AudioSpeakerMode speakerMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Seconds of output mixed so far, without the spans of the global pause.
        public static extern double dspTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Setting a rate other than the running one restarts the audio system.
        public static extern int outputSampleRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The mixer's block length (kept within 64..4096) and block count; restarts the audio system.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDSPBufferSize(int bufferLength, int numBuffers);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetDSPBufferSize(out int bufferLength, out int numBuffers);
    }
}
