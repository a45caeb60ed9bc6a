using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The file formats a download can be decoded from.
    public enum AudioType
    {
        UNKNOWN = 0,
        ACC = 1,
        AIFF = 2,
        IT = 10,
        MOD = 12,
        MPEG = 13,
        OGGVORBIS = 14,
        S3M = 17,
        WAV = 20,
        XM = 21,
        XMA = 22,
        VAG = 23,
        AUDIOQUEUE = 24
    }

    // A sound asset (the native AudioClip of the audio module).
    public sealed partial class AudioClip : Object
    {
        // Fills the array in place with the clip's next samples (called on an audio thread).
        public delegate void PCMReaderCallback(float[] data);
        // Receives the sample position the clip was moved to (called on an audio thread).
        public delegate void PCMSetPositionCallback(int position);

        // The clip's length in seconds, its sample frames, channels and frame rate.
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int samples { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int channels { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Whether the clip's sound is loaded (starting its load when it is not).
        public extern bool isReadyToPlay { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Reads (data.Length / channels) frames from offsetSamples into the array.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetData(float[] data, int offsetSamples);

        // Writes (data.Length / channels) frames at offsetSamples; an offset outside the clip or
        // an empty array raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetData(float[] data, int offsetSamples);

        // A new clip without sound, for Init_Internal.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AudioClip Construct_Internal();

        // Gives the clip its sound, whose samples the reader callback produces.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init_Internal(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream);

        private PCMReaderCallback m_PCMReaderCallback = null;
        private PCMSetPositionCallback m_PCMSetPositionCallback = null;

        // Called by name from the native audio side.
        private void InvokePCMReaderCallback_Internal(float[] data)
        {
            if (m_PCMReaderCallback != null)
                m_PCMReaderCallback(data);
        }

        // Called by name from the native audio side.
        private void InvokePCMSetPositionCallback_Internal(int position)
        {
            if (m_PCMSetPositionCallback != null)
                m_PCMSetPositionCallback(position);
        }
    }
}
