using System;
using VorelEngine;

namespace VorelTests
{
    // The audio source's hottest script calls beside regular internal calls of the same signature
    // with empty bodies, on a playing source (whose settings reach its kit channel).
    public static class AudioBenchmarks
    {
        public static void Run()
        {
            const int count = 2000000;
            if (!AudioCalls.StartKit("/dev/null"))
            {
                Console.WriteLine("audio benchmarks: the audio kit did not start");
                return;
            }
            long frame = 0;
            AudioClip clip = AudioBindingTests.ScriptClip("bench", 48000 * 60, 1, true, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = 0.25f * (float)Math.Sin(frame * 0.05);
            }, null);
            GameObject go = new GameObject("Bench source");
            AudioSource source = go.AddComponent<AudioSource>();
            source.clip = clip;
            source.Play(0);
            AudioCalls.Update(2);
            double empty = Benchmarks.Measure("regular call f(object, float), empty", count, n => { for (int i = 0; i < n; i++) AudioCalls.EmptySetFloat(source, 0.5f); return n; });
            double volume = Benchmarks.Measure("AudioSource.volume set (playing)", count, n => { for (int i = 0; i < n; i++) source.volume = (i & 1) == 0 ? 0.5f : 0.6f; return n; });
            double emptyGet = Benchmarks.Measure("regular call bool f(object), empty", count, n => { int s = 0; for (int i = 0; i < n; i++) s += AudioCalls.EmptyGetBool(source) ? 1 : 0; return s; });
            double playing = Benchmarks.Measure("AudioSource.isPlaying get (playing)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += source.isPlaying ? 1 : 0; return s; });
            Console.WriteLine("AudioSource.volume set / empty: {0:F2}", volume / empty);
            Console.WriteLine("AudioSource.isPlaying get / empty: {0:F2}", playing / emptyGet);
            VorelEngine.Object.DestroyImmediate(go);
            AudioCalls.DestroyClip(clip);
            MeasureSampleCallback();
            AudioCalls.StopKit();
        }

        // A block of 1,024 stereo frames through a script clip's reader from a kit thread beside the
        // same reader called with one array from a managed loop on such a thread.
        private static void MeasureSampleCallback()
        {
            const int blocks = 1000;
            AudioClip clip = AudioClip.Create("reader bench", 48000 * 600, 2, 48000, false, true, AudioReaderBenchmark.Fill);
            if (!AudioCalls.RunKitThreadReads(clip, 1) || !AudioCalls.RunKitThreadLoop(1))
            {
                Console.WriteLine("audio benchmarks: the sample callback rows did not run");
                return;
            }
            double kit = Bench.BenchmarkTiming.BestNanoseconds(7, () => AudioCalls.RunKitThreadReads(clip, blocks)) / blocks;
            double loop = Bench.BenchmarkTiming.BestNanoseconds(7, () => AudioCalls.RunKitThreadLoop(blocks)) / blocks;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "PCM reader block from a kit thread", kit);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "PCM reader block, managed loop", loop);
            Console.WriteLine("PCM reader block kit thread / managed loop: {0:F2}", kit / loop);
            AudioCalls.DestroyClip(clip);
        }
    }
}