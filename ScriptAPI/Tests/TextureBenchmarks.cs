using System;
using System.Diagnostics;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The texture figures of the test host's --bench mode: SetPixels32 and GetPixels32 of a
    // 1024 x 1024 RGBA32 texture against a native memcpy of the same 4 MiB, and EncodeToPNG of
    // 512 x 512 against libpng writing the same size, all in the same run. GetPixels32's figure
    // includes the new managed array it returns, reported beside it.
    public static class TextureBenchmarks
    {
        private static void Report(string name, double nanoseconds)
        {
            Console.WriteLine("{0,-40} {1,12:F0} ns/call", name, nanoseconds);
        }

        private static double Time(int rounds, Action action)
        {
            action();
            Stopwatch watch = Stopwatch.StartNew();
            for (int i = 0; i < rounds; ++i)
                action();
            return watch.Elapsed.TotalMilliseconds * 1e6 / rounds;
        }

        public static void Run()
        {
            var large = new Texture2D(1024, 1024, TextureFormat.RGBA32, false);
            var image = new Texture2D(512, 512, TextureFormat.RGBA32, false);
            try
            {
                var pixels = new Color32[1024 * 1024];
                for (int i = 0; i < pixels.Length; ++i)
                    pixels[i] = new Color32((byte)i, (byte)(i >> 8), (byte)(i >> 16), 255);
                Report("Texture2D.SetPixels32 1024x1024", Time(50, () => large.SetPixels32(pixels)));
                Report("Texture2D.GetPixels32 1024x1024", Time(50, () => large.GetPixels32()));
                Report("native memcpy 4 MiB", TextureCalls.MemcpyNanoseconds(1024 * 1024 * 4, 50));
                // GetPixels32 fills a new array: a managed clone (allocation and copy) of the same 4 MiB.
                Report("managed Color32[1024 * 1024] Clone", Time(50, () => pixels.Clone()));

                var noise = new Color32[512 * 512];
                for (int i = 0; i < noise.Length; ++i)
                    noise[i] = new Color32((byte)(i * 37 ^ (i >> 9)), (byte)(i * 11), (byte)(i >> 3), (byte)(255 - (i & 15)));
                image.SetPixels32(noise);
                Report("Texture2D.EncodeToPNG 512x512", Time(10, () => image.EncodeToPNG()));
                Report("native libpng write 512x512", TextureCalls.LibpngWriteNanoseconds(512, 512, 10));
            }
            finally
            {
                Object.DestroyImmediate(large);
                Object.DestroyImmediate(image);
            }
        }
    }
}
