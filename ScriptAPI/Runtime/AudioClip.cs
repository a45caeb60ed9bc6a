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
