using System;
using VorelEngine;

namespace VorelTests
{
    // The reference of the script filter benchmark: the behaviour's own OnAudioFilterRead called
    // with one array from a managed loop.
    public static class AudioFilterBenchmark
    {
        public static void Loop(MonoBehaviour target, float[] data, int count)
        {
            Action<float[], int> read = (Action<float[], int>)Delegate.CreateDelegate(typeof(Action<float[], int>), target, "OnAudioFilterRead");
            for (int i = 0; i < count; i++)
                read(data, 2);
        }
    }
}
