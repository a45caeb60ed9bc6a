using System;
using System.IO;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // A read-back frame (RGBA8 rows as RenderCalls.ReadPixels gives them) against a golden PNG,
    // within 2 per colour channel. A missing golden is written when VOREL_WRITE_GOLDENS is 1 (to be
    // looked at before it is committed), else the case fails; a difference names the first pixel.
    public static class GoldenFrames
    {
        public static void AssertMatches(byte[] pixels, int width, int height, string path)
        {
            var frame = new Texture2D(width, height, TextureFormat.RGBA32, false);
            var colours = new Color32[width * height];
            for (int i = 0; i < colours.Length; ++i)
                colours[i] = new Color32(pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], 255);
            try
            {
                if (!File.Exists(path))
                {
                    if (Environment.GetEnvironmentVariable("VOREL_WRITE_GOLDENS") != "1")
                        Assert.Fail("no golden " + path + " (VOREL_WRITE_GOLDENS=1 writes it)");
                    frame.SetPixels32(colours);
                    frame.Apply();
                    File.WriteAllBytes(path, frame.EncodeToPNG());
                    return;
                }
                Assert.IsTrue(frame.LoadImage(File.ReadAllBytes(path)), "read " + path);
                Color32[] golden = frame.GetPixels32(0);
                Assert.AreEqual(colours.Length, golden.Length, "the golden's size");
                int differ = 0, first = -1;
                for (int i = 0; i < colours.Length; ++i)
                {
                    Color32 a = colours[i], b = golden[i];
                    if (Math.Abs(a.r - b.r) > 2 || Math.Abs(a.g - b.g) > 2 || Math.Abs(a.b - b.b) > 2)
                    {
                        if (first < 0)
                            first = i;
                        ++differ;
                    }
                }
                Assert.AreEqual(0, differ, "pixels off " + Path.GetFileName(path) + " by more than 2; the first at x " +
                                           (first % width) + ", y " + (first / width));
            }
            finally
            {
                Object.DestroyImmediate(frame);
            }
        }
    }
}
