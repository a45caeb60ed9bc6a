using System;
using System.Diagnostics;
using System.IO;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The texture classes' script calls on the recording device: creation and its refusals, pixel
    // conversion per format, blocks, 32-bit colours, image loading, upload, resizing, encoding
    // (checked with independent decoders), screen read-back, atlas packing and the global settings.
    [TestFixture]
    public class TextureBindingTests
    {
        private const string FailedCreation = "Failed to create texture because of invalid parameters.";
        private const int TextureClassID = 27;

        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        private static Texture2D Make(int width, int height, TextureFormat format, bool mipmap = false)
        {
            return new Texture2D(width, height, format, mipmap);
        }

        private static byte[] Bytes(Color32 c) { return new[] {c.r, c.g, c.b, c.a}; }

        [SetUp]
        public void StartCapture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void Restore()
        {
            TextureCalls.SetScreenReadAllowed(true);
            RenderTexture.active = null;
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void CreationRefusalsRaiseAndLeaveNoObject()
        {
            var widest = new Texture2D(10000, 1);
            Assert.AreEqual(10000, widest.width);
            Assert.AreEqual(TextureFormat.ARGB32, widest.format, "the two-argument form makes ARGB32 ...");
            Assert.AreEqual(14, widest.mipmapCount, "... with mip maps");
            Assert.AreEqual(1, TextureCalls.ColorSpace(widest), "not linear: sRGB data");
            Object.DestroyImmediate(widest);
            var linear = new Texture2D(4, 4, TextureFormat.RGBA32, false, true);
            Assert.AreEqual(0, TextureCalls.ColorSpace(linear));
            Assert.AreEqual(1, linear.mipmapCount);
            Object.DestroyImmediate(linear);

            // creation, logged error, raised message
            object[][] cases =
            {
                new object[] {(Action)(() => new Texture2D(10001, 1)), "Texture has out of range width / height", FailedCreation},
                new object[] {(Action)(() => new Texture2D(-1, 4)), "Texture has out of range width / height", FailedCreation},
                new object[] {(Action)(() => new Texture2D(4, 4, (TextureFormat)99, false)), "TextureFormat is invalid!", FailedCreation},
                new object[] {(Action)(() => new Cubemap(100, TextureFormat.RGBA32, false)), "Texture has non-power of two size", FailedCreation},
                new object[] {(Action)(() => new Texture3D(16, 16, 12, TextureFormat.RGBA32, false)), "Texture3D has non-power of two size", FailedCreation},
                new object[] {(Action)(() => new Texture3D(8, 8, 8, TextureFormat.DXT1, false)), "Invalid texture format for Texture3D", FailedCreation},
                new object[] {(Action)(() => new SparseTexture(256, 256, TextureFormat.RGBA32, 1)), "Sparse textures are not supported",
                              "Failed to create sparse texture because of invalid parameters."},
            };
            foreach (object[] c in cases)
            {
                LifecycleCalls.StartLogCapture();
                int before = TextureCalls.ObjectCount(TextureClassID);
                var raised = Assert.Throws<VorelException>(() => ((Action)c[0])(), (string)c[1]);
                Assert.AreEqual((string)c[2], raised.Message);
                Assert.AreEqual(1, Logged((string)c[1]), (string)c[1]);
                Assert.AreEqual(before, TextureCalls.ObjectCount(TextureClassID), "the half-made object is gone: " + c[1]);
            }

            var cube = new Cubemap(16, TextureFormat.RGBA32, true);
            var volume = new Texture3D(16, 16, 4, TextureFormat.RGBA32, false);
            try
            {
                Assert.AreEqual(16, cube.width);
                Assert.AreEqual(TextureFormat.RGBA32, cube.format);
                Assert.AreEqual(4, volume.depth);
                Assert.AreEqual(16 * 16 * 4, volume.GetPixels().Length);
                Assert.AreEqual(8 * 8 * 2, volume.GetPixels(1).Length, "a mip level's array is its volume even without a chain");
            }
            finally
            {
                Object.DestroyImmediate(cube);
                Object.DestroyImmediate(volume);
            }
        }

        [Test]
        public void SinglePixelsConvertPerFormat()
        {
            var written = new Color(0.7f, 0.9f, -0.5f, 1.5f);
            // format, stored bytes (LoadRawTextureData), what GetPixel reads as bytes, whether
            // SetPixel writes, and what a write of `written` reads back as
            object[][] cases =
            {
                new object[] {TextureFormat.Alpha8, new byte[] {128}, new byte[] {255, 255, 255, 128}, true, new byte[] {255, 255, 255, 255}},
                new object[] {TextureFormat.RGB24, new byte[] {10, 20, 30}, new byte[] {10, 20, 30, 255}, true, new byte[] {179, 230, 0, 255}},
                new object[] {TextureFormat.RGBA32, new byte[] {10, 20, 30, 40}, new byte[] {10, 20, 30, 40}, true, new byte[] {179, 230, 0, 255}},
                new object[] {TextureFormat.ARGB32, new byte[] {40, 10, 20, 30}, new byte[] {10, 20, 30, 40}, true, new byte[] {179, 230, 0, 255}},
                // 5-6-5: r 31, g 0, b 1 reads 255, 0, 8; the write packs 22, 57, 0 (v x 31 or 63 + 0.5).
                new object[] {TextureFormat.RGB565, new byte[] {0x01, 0xF8}, new byte[] {255, 0, 8, 255}, true, new byte[] {181, 231, 0, 255}},
                // Four-bit channels (low nibbles g and a here) read as nibble x 17; writes are refused.
                new object[] {TextureFormat.RGBA4444, new byte[] {0x03, 0x07}, new byte[] {0, 119, 0, 51}, false, null},
                new object[] {TextureFormat.BGRA32, new byte[] {30, 20, 10, 40}, new byte[] {10, 20, 30, 40}, false, null},
                // Reads only: red over blue at index 2 of a DXT1 block.
                new object[] {TextureFormat.DXT1, new byte[] {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}, new byte[] {170, 0, 85, 255}, false, null},
            };
            foreach (object[] c in cases)
            {
                var format = (TextureFormat)c[0];
                var stored = (byte[])c[1];
                Texture2D texture = Make(4, 4, format);
                try
                {
                    LifecycleCalls.StartLogCapture();
                    int pixelBytes = stored.Length;
                    var raw = new byte[format == TextureFormat.DXT1 ? 8 : 16 * pixelBytes];
                    for (int i = 0; i < raw.Length; ++i)
                        raw[i] = stored[i % pixelBytes];
                    texture.LoadRawTextureData(raw);
                    texture.wrapMode = TextureWrapMode.Repeat;
                    Assert.AreEqual(c[2], Bytes(texture.GetPixel(1, 2)), "read " + format);
                    Assert.AreEqual(c[2], Bytes(texture.GetPixel(-3, 6)), "read " + format + " through the repeat wrap");

                    texture.SetPixel(-1, 0, written);
                    if (!(bool)c[3])
                    {
                        Assert.AreEqual(1, Logged("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"), "write " + format);
                        Assert.AreEqual(c[2], Bytes(texture.GetPixel(3, 0)), "nothing written in " + format);
                        continue;
                    }
                    Assert.AreEqual(c[4], Bytes(texture.GetPixel(3, 0)), "repeat: (-1, 0) is (3, 0) in " + format);
                    Assert.AreEqual(c[2], Bytes(texture.GetPixel(0, 0)), format.ToString());
                    texture.wrapMode = TextureWrapMode.Clamp;
                    texture.SetPixel(-1, 1, written);
                    Assert.AreEqual(c[4], Bytes(texture.GetPixel(0, 1)), "clamp: (-1, 1) is (0, 1) in " + format);
                    Assert.AreEqual(0, Logged("Unsupported"), format.ToString());
                }
                finally
                {
                    Object.DestroyImmediate(texture);
                }
            }

            // Formats without a pixel reader log the reading message and give white.
            Texture2D etc = Make(4, 4, TextureFormat.ETC_RGB4);
            try
            {
                LifecycleCalls.StartLogCapture();
                Assert.AreEqual(Color.white, etc.GetPixel(0, 0));
                Assert.AreEqual(Color.white, etc.GetPixelBilinear(0.5f, 0.5f));
                Assert.AreEqual(2, Logged("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT"));
            }
            finally
            {
                Object.DestroyImmediate(etc);
            }
        }

        // Bilinear sampling written out here: position (u w, v h), the four texels around it with
        // the repeat wrap, blended by the fractions.
        private static Color Bilinear(Color32[] pixels, int w, int h, float u, float v)
        {
            float px = u * w, py = v * h;
            int x0 = (int)Math.Floor(px), y0 = (int)Math.Floor(py);
            float fx = px - x0, fy = py - y0;
            Func<int, int, Color> at = (x, y) => pixels[((y % h) + h) % h * w + ((x % w) + w) % w];
            Color bottom = Color.Lerp(at(x0, y0), at(x0 + 1, y0), fx), top = Color.Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx);
            return Color.Lerp(bottom, top, fy);
        }

        [Test]
        public void BlocksBilinearAnd32BitColours()
        {
            Texture2D texture = Make(4, 4, TextureFormat.RGBA32);
            try
            {
                var pixels = new Color32[16];
                for (int i = 0; i < 16; ++i)
                    pixels[i] = new Color32((byte)(i * 16), (byte)(255 - i * 13), (byte)(i * i), (byte)(100 + i));
                texture.SetPixels32(pixels);
                Assert.AreEqual(pixels, texture.GetPixels32());
                float[][] samples = {new[] {0f, 0f}, new[] {0.3f, 0.6f}, new[] {0.9f, 0.95f}, new[] {-0.2f, 1.3f}, new[] {0.125f, 0.875f}};
                foreach (float[] s in samples)
                {
                    Color expected = Bilinear(pixels, 4, 4, s[0], s[1]), got = texture.GetPixelBilinear(s[0], s[1]);
                    for (int ch = 0; ch < 4; ++ch)
                        Assert.AreEqual(expected[ch], got[ch], 1e-5f, "(" + s[0] + ", " + s[1] + ") channel " + ch);
                }

                LifecycleCalls.StartLogCapture();
                var four = new[] {Color.red, Color.red, Color.red, Color.red};
                texture.SetPixels(0, 0, 0, 5, four);
                Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "an empty block does nothing and logs nothing");
                texture.SetPixels(0, 0, 3, 2, four);
                Assert.AreEqual(1, Logged("Array size must be at least width*height"));
                texture.SetPixels(3, 3, 2, 2, four);
                Assert.AreEqual(1, Logged("Texture rectangle is out of bounds"));
                Color[] outside = texture.GetPixels(2, 0, 3, 1);
                Assert.AreEqual(3, outside.Length, "a refused read still gives its zeroed array");
                Assert.AreEqual(new Color(0, 0, 0, 0), outside[0]);
                Assert.AreEqual(1, Logged("Texture rectangle is out of bounds (2 + 3 > 4)"));
                Assert.AreEqual(pixels, texture.GetPixels32(), "no refused write changed a pixel");

                texture.SetPixels32(new Color32[15]);
                Assert.AreEqual(pixels, texture.GetPixels32(), "a wrong length changes nothing ...");
                Assert.AreEqual(0, Logged("SetPixels32"), "... silently");
                texture.SetPixels(1, 1, 2, 2, four);
                Color[] block = texture.GetPixels(1, 1, 2, 2);
                Assert.AreEqual(four, block);
                Assert.AreEqual(Bytes(pixels[0]), Bytes(texture.GetPixel(0, 0)));

                Assert.IsNull(texture.GetPixels32(1));
                Assert.AreEqual(1, Logged("GetPixels32 failed: invalid miplevel, must be between 0 and 1"));
                texture.SetPixels32(pixels, 1);
                Assert.AreEqual(1, Logged("SetPixels32 failed: invalid miplevel, must be between 0 and 1"));
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }

            // Mip levels: a 16 x 4 texture's level 3 is 2 x 1, level 5 is 1 x 1.
            Texture2D chain = Make(16, 4, TextureFormat.RGBA32, true);
            try
            {
                Assert.AreEqual(2, chain.GetPixels(3).Length);
                Assert.AreEqual(1, chain.GetPixels(4).Length);
                Assert.AreEqual(2, chain.GetPixels32(3).Length);
            }
            finally
            {
                Object.DestroyImmediate(chain);
            }
        }

        // The 8 x 8 placeholder, bottom row first: a red question mark on white.
        private static readonly string[] Placeholder =
        {
            "...XX...", "...XX...", "........", "...XX...", "....XX..", ".XX..XX.", ".XX..XX.", "..XXXX..",
        };

        [Test]
        public void LoadImageDecodesJpgThenPngElseThePlaceholder()
        {
            Texture2D texture = Make(2, 2, TextureFormat.RGBA32, true);
            try
            {
                Assert.IsTrue(texture.LoadImage(new byte[] {0x17, 0x42, 0x99}));
                Assert.AreEqual(8, texture.width);
                Assert.AreEqual(8, texture.height);
                Assert.AreEqual(TextureFormat.RGB24, texture.format);
                Assert.AreEqual(1, texture.mipmapCount);
                Color32[] mark = texture.GetPixels32();
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                    {
                        byte[] expected = Placeholder[y][x] == 'X' ? new byte[] {255, 0, 0, 255} : new byte[] {255, 255, 255, 255};
                        Assert.AreEqual(expected, Bytes(mark[y * 8 + x]), "placeholder (" + x + ", " + y + ")");
                    }

                var rgba = new byte[20 * 10 * 4];
                for (int i = 0; i < rgba.Length; ++i)
                    rgba[i] = (byte)(i * 7 + i / 80);
                Assert.IsTrue(texture.LoadImage(TextureCalls.LibpngWriteRGBA(20, 10, rgba)));
                Assert.AreEqual(TextureFormat.ARGB32, texture.format);
                Assert.AreEqual(20, texture.width);
                Assert.AreEqual(10, texture.height);
                Color32[] png = texture.GetPixels32();
                for (int i = 0; i < 200; ++i)
                    Assert.AreEqual(new[] {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]}, Bytes(png[i]), "PNG pixel " + i);

                var rgb = new byte[16 * 8 * 3];
                for (int i = 0; i < rgb.Length; ++i)
                    rgb[i] = (byte)(40 + (i % 48) * 3);
                byte[] jpeg = TextureCalls.LibjpegWriteRGB(16, 8, rgb, 90);
                int w, h;
                byte[] reference = TextureCalls.LibjpegDecodeRGB(jpeg, out w, out h);
                Assert.IsTrue(texture.LoadImage(jpeg));
                Assert.AreEqual(TextureFormat.RGB24, texture.format);
                Assert.AreEqual(w, texture.width);
                Assert.AreEqual(h, texture.height);
                Color32[] decoded = texture.GetPixels32();
                for (int i = 0; i < w * h; ++i)
                    for (int ch = 0; ch < 3; ++ch)
                        Assert.AreEqual(reference[i * 3 + ch], Bytes(decoded[i])[ch], 2, "JPEG pixel " + i + " channel " + ch);
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public void RawDataApplyAndResize()
        {
            Texture2D texture = Make(2, 2, TextureFormat.RGBA32, true);
            texture.name = "Raw";
            try
            {
                var tooFew = Assert.Throws<VorelException>(() => texture.LoadRawTextureData(new byte[19]), "2 x 2 with its 1 x 1 level is 20 bytes");
                Assert.AreEqual("LoadRawTextureData: not enough data provided (will result in overread).", tooFew.Message);
                var more = new byte[64];
                for (int i = 0; i < more.Length; ++i)
                    more[i] = (byte)(i + 1);
                texture.LoadRawTextureData(more);
                Assert.AreEqual(new[] {new Color32(1, 2, 3, 4), new Color32(5, 6, 7, 8), new Color32(9, 10, 11, 12), new Color32(13, 14, 15, 16)},
                                texture.GetPixels32());
                Assert.AreEqual(new[] {new Color32(17, 18, 19, 20)}, texture.GetPixels32(1), "the chain's level came from the bytes too");

                // Apply(true, ...) rebuilds the chain from level 0; Apply(false) keeps the stored levels.
                texture.SetPixels(new[] {Color.red, Color.red, Color.red, Color.red});
                texture.Apply(false);
                Assert.AreEqual(new Color32(17, 18, 19, 20), texture.GetPixels32(1)[0]);
                texture.Apply();
                Assert.AreEqual(new Color32(255, 0, 0, 255), texture.GetPixels32(1)[0]);

                texture.Compress(false);
                Assert.AreEqual(TextureFormat.RGBA32, texture.format, "no compression on this platform");
                Assert.AreEqual(0, Logged("Compress"));
                Assert.IsTrue(texture.Resize(8, 4));
                Assert.AreEqual(8, texture.width);
                Assert.AreEqual(TextureFormat.RGBA32, texture.format);
                Assert.AreEqual(4, texture.mipmapCount, "the mip-map flag is kept");
                LifecycleCalls.StartLogCapture();
                Assert.IsFalse(texture.Resize(4, 4, TextureFormat.DXT1, false));
                Assert.AreEqual(1, Logged("Can't resize to a compressed texture format"));
                Assert.AreEqual(8, texture.width);

                texture.Apply(false, true);
                var refused = Assert.Throws<VorelException>(() => texture.GetPixel(0, 0));
                StringAssert.StartsWith("Texture 'Raw' is not readable, the texture memory can not be accessed from scripts.", refused.Message);
                Assert.Throws<VorelException>(() => texture.GetPixels32());
                Assert.Throws<VorelException>(() => texture.Resize(2, 2));
                Assert.Throws<VorelException>(() => texture.EncodeToPNG());
                Assert.IsFalse(texture.Resize(4, 4, TextureFormat.RGBA32, false));
                Assert.AreEqual(1, Logged("Texture is not readable."));
                texture.Compress(true);
                Assert.AreEqual(1, Logged("Texture 'Raw' is not readable, Compress will not work. You can make the texture readable in the Texture Import Settings."));
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }
            Assert.Throws<NullReferenceException>(() => texture.Apply());
        }

        private static string[] PythonDecodePNG(byte[] png)
        {
            string folder = Path.GetDirectoryName(typeof(TextureBindingTests).Assembly.Location);
            string script = Path.Combine(Path.Combine(folder, ".."), "png_decode.py");
            string file = Path.Combine(Path.GetTempPath(), "vorel-encode-" + Process.GetCurrentProcess().Id + ".png");
            File.WriteAllBytes(file, png);
            try
            {
                var start = new ProcessStartInfo("python3", "\"" + script + "\" \"" + file + "\"")
                {
                    UseShellExecute = false,
                    RedirectStandardOutput = true,
                    RedirectStandardError = true
                };
                using (Process python = Process.Start(start))
                {
                    string output = python.StandardOutput.ReadToEnd();
                    string errors = python.StandardError.ReadToEnd();
                    python.WaitForExit();
                    Assert.AreEqual(0, python.ExitCode, errors);
                    return output.Trim().Split('\n');
                }
            }
            finally
            {
                File.Delete(file);
            }
        }

        [Test]
        public void EncodedFilesDecodeWithIndependentReaders()
        {
            Texture2D texture = Make(5, 3, TextureFormat.RGBA32);
            try
            {
                var pixels = new Color32[15];
                for (int i = 0; i < 15; ++i)
                    pixels[i] = new Color32((byte)(i * 17), (byte)(200 - i * 9), (byte)(i * 5 + 3), (byte)(255 - i));
                texture.SetPixels32(pixels);
                string[] lines = PythonDecodePNG(texture.EncodeToPNG());
                string[] size = lines[0].Split(' ');
                Assert.AreEqual("5", size[0]);
                Assert.AreEqual("3", size[1]);
                int channels = int.Parse(size[2]);
                Assert.GreaterOrEqual(channels, 3);
                for (int y = 0; y < 3; ++y)
                {
                    string row = lines[1 + (2 - y)]; // the file's first row is the top one
                    for (int x = 0; x < 5; ++x)
                    {
                        byte[] want = Bytes(pixels[y * 5 + x]);
                        for (int ch = 0; ch < channels; ++ch)
                            Assert.AreEqual(want[ch], Convert.ToByte(row.Substring((x * channels + ch) * 2, 2), 16), "PNG (" + x + ", " + y + ") channel " + ch);
                    }
                }

                // A flat colour survives JPEG's quantisation within a few steps.
                var flat = new Color32[15];
                for (int i = 0; i < 15; ++i)
                    flat[i] = new Color32(200, 60, 120, 255);
                texture.SetPixels32(flat);
                int w, h;
                byte[] rgb = TextureCalls.LibjpegDecodeRGB(texture.EncodeToJPG(), out w, out h);
                Assert.AreEqual(5, w);
                Assert.AreEqual(3, h);
                for (int i = 0; i < 15; ++i)
                {
                    Assert.AreEqual(200, rgb[i * 3], 3, "JPG pixel " + i);
                    Assert.AreEqual(60, rgb[i * 3 + 1], 3, "JPG pixel " + i);
                    Assert.AreEqual(120, rgb[i * 3 + 2], 3, "JPG pixel " + i);
                }
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }

            Texture2D dxt = Make(4, 4, TextureFormat.DXT5);
            try
            {
                LifecycleCalls.StartLogCapture();
                Assert.IsNull(dxt.EncodeToPNG());
                Assert.IsNull(dxt.EncodeToJPG());
                Assert.AreEqual(2, Logged("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
            }
            finally
            {
                Object.DestroyImmediate(dxt);
            }
        }

        [Test]
        public void ReadPixelsClipsTheSourceAndChecksTheFrame()
        {
            Rect window = RenderCalls.GetWindowRect();
            Texture2D texture = Make(64, 8, TextureFormat.RGB24);
            Texture2D alpha = Make(8, 8, TextureFormat.RGBA32);
            bool wasInsideFrame = TextureCalls.SetInsideFrame(true);
            try
            {
                RenderCalls.SetWindowRect(new Rect(0, 0, 128, 64));
                RenderCalls.ClearDeviceLog();
                texture.ReadPixels(new Rect(-10, 0, 50, 4), 0, 0);
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("ReadbackImage(0, 0, 40, 4, 0, 0)"), "40 columns from x = 0");
                texture.ReadPixels(new Rect(5.7f, 1.9f, 100, 20), 30, 2);
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("ReadbackImage(5, 1, 34, 6, 30, 2)"), "truncated, then cut to the texture");
                Assert.AreEqual(0, Logged("ReadPixels"));

                texture.ReadPixels(new Rect(0, 0, 4, 4), 64, 0);
                Assert.AreEqual(1, Logged("Trying to read pixels out of bounds"));
                alpha.ReadPixels(new Rect(0, 0, 4, 4), 0, 0);
                Assert.AreEqual(1, Logged("Unsupported image format - the texture needs to be ARGB32 or RGB24"));

                TextureCalls.SetInsideFrame(false);
                RenderCalls.ClearDeviceLog();
                texture.ReadPixels(new Rect(0, 0, 4, 4), 0, 0);
                Assert.AreEqual(1, Logged("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("ReadbackImage(0, 0, 4, 4, 0, 0)"), "the read still goes ahead");

                TextureCalls.SetScreenReadAllowed(false);
                RenderCalls.ClearDeviceLog();
                Assert.Throws<System.Security.SecurityException>(() => texture.ReadPixels(new Rect(0, 0, 4, 4), 0, 0));
                Assert.AreEqual(0, TextureCalls.DeviceLogPrefixCount("ReadbackImage"));
            }
            finally
            {
                TextureCalls.SetInsideFrame(wasInsideFrame);
                RenderCalls.SetWindowRect(window);
                Object.DestroyImmediate(texture);
                Object.DestroyImmediate(alpha);
            }
        }

        [Test]
        public void PackTexturesRepeatsDuplicatesAndSkipsUnusable()
        {
            Texture2D atlas = Make(4, 4, TextureFormat.RGBA32);
            Texture2D a = Make(16, 16, TextureFormat.RGBA32), b = Make(8, 32, TextureFormat.RGBA32);
            Texture2D locked = Make(8, 8, TextureFormat.RGBA32);
            try
            {
                locked.Apply(false, true);
                LifecycleCalls.StartLogCapture();
                Rect[] rects = atlas.PackTextures(new[] {a, null, b, a, locked}, 2);
                Assert.AreEqual(5, rects.Length);
                Assert.AreEqual(rects[0], rects[3], "a texture given twice is packed once");
                Assert.AreEqual(new Rect(0, 0, 0, 0), rects[1]);
                Assert.AreEqual(new Rect(0, 0, 0, 0), rects[4]);
                Assert.AreEqual(1, Logged("Texture atlas needs textures to have Readable flag set!"));
                Assert.AreNotEqual(rects[0], rects[2]);
                Assert.AreEqual(16f / atlas.width, rects[0].width, 1e-6f, "normalised to the atlas");
                Assert.AreEqual(32f / atlas.height, rects[2].height, 1e-6f);
                Assert.IsNotNull(atlas.GetPixels32(), "packed without makeNoLongerReadable: still readable");
            }
            finally
            {
                Object.DestroyImmediate(atlas);
                Object.DestroyImmediate(a);
                Object.DestroyImmediate(b);
                Object.DestroyImmediate(locked);
            }
        }

        [Test]
        public void GlobalSettingsReachEveryTexture()
        {
            Texture2D first = Make(4, 4, TextureFormat.RGBA32), second = Make(8, 8, TextureFormat.RGB24);
            int limit = Texture.masterTextureLimit;
            AnisotropicFiltering mode = Texture.anisotropicFiltering;
            try
            {
                first.Apply();
                second.Apply();
                Func<Texture, int> uploads = t => TextureCalls.DeviceLogPrefixCount("UploadTexture2D(" + TextureCalls.TextureID(t) + ",");
                RenderCalls.ClearDeviceLog();
                Texture.masterTextureLimit = limit + 1;
                Assert.AreEqual(limit + 1, Texture.masterTextureLimit);
                Assert.AreEqual(1, uploads(first), "every loaded texture is uploaded again");
                Assert.AreEqual(1, uploads(second));
                RenderCalls.ClearDeviceLog();
                Texture.masterTextureLimit = limit + 1;
                Assert.AreEqual(0, uploads(first), "an unchanged limit uploads nothing");

                // mode, device range
                int[][] ranges = {new[] {0, 1, 1}, new[] {1, 1, 16}, new[] {2, 9, 16}};
                foreach (int[] r in ranges)
                {
                    Texture.anisotropicFiltering = (AnisotropicFiltering)r[0];
                    Assert.AreEqual((AnisotropicFiltering)r[0], Texture.anisotropicFiltering);
                    int low, high;
                    TextureCalls.DeviceAnisoRange(out low, out high);
                    Assert.AreEqual(new[] {r[1], r[2]}, new[] {low, high}, "mode " + r[0]);
                }
                Texture.SetGlobalAnisotropicFilteringLimits(3, 7);
                int min, max;
                TextureCalls.DeviceAnisoRange(out min, out max);
                Assert.AreEqual(new[] {3, 7}, new[] {min, max}, "the forced mode takes the new limits at once");
                Texture.SetGlobalAnisotropicFilteringLimits(-1, -1);
                TextureCalls.DeviceAnisoRange(out min, out max);
                Assert.AreEqual(new[] {9, 16}, new[] {min, max}, "-1 restores the defaults");

                first.filterMode = FilterMode.Trilinear;
                first.anisoLevel = 4;
                first.wrapMode = TextureWrapMode.Clamp;
                first.mipMapBias = -0.5f;
                Assert.AreEqual(FilterMode.Trilinear, first.filterMode);
                Assert.AreEqual(4, first.anisoLevel);
                Assert.AreEqual(TextureWrapMode.Clamp, first.wrapMode);
                Assert.AreEqual(-0.5f, first.mipMapBias);
                Assert.AreEqual(new Vector2(0.125f, 0.125f), second.texelSize);
            }
            finally
            {
                Texture.masterTextureLimit = limit;
                Texture.anisotropicFiltering = mode;
                Object.DestroyImmediate(first);
                Object.DestroyImmediate(second);
            }
        }

        [Test]
        public void CubeFacesAndVolumeLevels()
        {
            var cube = new Cubemap(4, TextureFormat.RGBA32, false);
            var volume = new Texture3D(4, 2, 2, TextureFormat.RGBA32, true);
            try
            {
                cube.SetPixel(CubemapFace.NegativeY, 1, 2, Color.green);
                Assert.AreEqual(Color.green, cube.GetPixel(CubemapFace.NegativeY, 1, 2));
                Assert.AreNotEqual(Color.green, cube.GetPixel(CubemapFace.PositiveY, 1, 2), "faces are separate images");
                var face = new Color[16];
                for (int i = 0; i < 16; ++i)
                    face[i] = new Color(i / 16f, 0, 0, 1);
                cube.SetPixels(face, CubemapFace.PositiveZ);
                Color[] back = cube.GetPixels(CubemapFace.PositiveZ);
                Assert.AreEqual(16, back.Length);
                Assert.AreEqual(face[5].r, back[5].r, 1f / 255);
                LifecycleCalls.StartLogCapture();
                cube.SetPixel((CubemapFace)6, 0, 0, Color.red);
                Assert.AreEqual(1, Logged("SetPixel called on an undefined image (valid values are 0 - 5"));
                cube.Apply(false, true);
                Assert.Throws<VorelException>(() => cube.GetPixels(CubemapFace.PositiveX));

                var colors = new Color[16];
                for (int i = 0; i < 16; ++i)
                    colors[i] = new Color(0, 0, i / 15f, 1);
                volume.SetPixels(colors);
                Color[] read = volume.GetPixels();
                Assert.AreEqual(16, read.Length);
                Assert.AreEqual(colors[9].b, read[9].b, 1f / 255);
                Assert.AreEqual(2, volume.GetPixels(1).Length, "level 1 is 2 x 1 x 1");
                volume.GetPixels(3);
                Assert.AreEqual(1, Logged("Invalid mip level"));
                volume.SetPixels(new Color[3]);
                Assert.AreEqual(1, Logged("Array size must be at least width*height"));
            }
            finally
            {
                Object.DestroyImmediate(cube);
                Object.DestroyImmediate(volume);
            }
        }
    }
}
