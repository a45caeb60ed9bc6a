using System.Reflection;
using VorelEngine;

namespace VorelTests
{
    // The reader the audio clip benchmark calls: once per block from the kit's thread through the
    // clip, and the reference loop that calls it with the same array from managed code.
    public static class AudioReaderBenchmark
    {
        private static float s_Value = 0.25f;

        public static void Fill(float[] data)
        {
            for (int i = 0; i < data.Length; i++)
                data[i] = s_Value;
        }

        public static void Install(AudioClip clip)
        {
            typeof(AudioClip).GetField("m_PCMReaderCallback", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(clip, new AudioClip.PCMReaderCallback(Fill));
        }

        public static void Loop(float[] data, int count)
        {
            AudioClip.PCMReaderCallback reader = Fill;
            for (int i = 0; i < count; i++)
                reader(data);
        }
    }
}
