using System;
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

        public AudioClip()
        {
        }

        // A clip of lengthSamples frames whose samples nobody produces (silence).
        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream)
        {
            return Create(name, lengthSamples, channels, frequency, _3D, stream, null, null);
        }

        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream,
                                       PCMReaderCallback pcmreadercallback)
        {
            return Create(name, lengthSamples, channels, frequency, _3D, stream, pcmreadercallback, null);
        }

        // A clip whose samples the reader writes, block by block, on the audio kit's thread. The
        // reader fills the array it is given in place; the array belongs to the clip and is
        // overwritten by the next block, so a reader must not keep it. The set-position callback
        // hears the frame the clip was moved to, on the same thread, before the next read. A size
        // the audio kit cannot hold is refused natively with an error, and the clip has no sound.
        public static AudioClip Create(string name, int lengthSamples, int channels, int frequency, bool _3D, bool stream,
                                       PCMReaderCallback pcmreadercallback, PCMSetPositionCallback pcmsetpositioncallback)
        {
            if (name == null)
                throw new NullReferenceException();
            if (lengthSamples <= 0)
                throw new ArgumentException("Length of created clip must be larger than 0");
            if (channels <= 0)
                throw new ArgumentException("Number of channels in created clip must be greater than 0");
            if (frequency <= 0)
                throw new ArgumentException("Frequency in created clip must be greater than 0");
            AudioClip clip = Construct_Internal();
            if (pcmreadercallback != null)
                clip.m_PCMReaderCallback += pcmreadercallback;
            if (pcmsetpositioncallback != null)
                clip.m_PCMSetPositionCallback += pcmsetpositioncallback;
            clip.Init_Internal(name, lengthSamples, channels, frequency, _3D, stream);
            return clip;
        }

        // The callbacks, combined as multicast delegates: each reader added runs once per block,
        // in the order added.
        private event PCMReaderCallback m_PCMReaderCallback = null;
        private event PCMSetPositionCallback m_PCMSetPositionCallback = null;

        // Called by name from the native audio side, on the audio kit's thread; the main thread may
        // add or remove callbacks meanwhile, so each field is read once.
        private void InvokePCMReaderCallback_Internal(float[] data)
        {
            PCMReaderCallback reader = m_PCMReaderCallback;
            if (reader != null)
                reader(data);
        }

        // Called by name from the native audio side.
        private void InvokePCMSetPositionCallback_Internal(int position)
        {
            PCMSetPositionCallback setPosition = m_PCMSetPositionCallback;
            if (setPosition != null)
                setPosition(position);
        }
    }
}
