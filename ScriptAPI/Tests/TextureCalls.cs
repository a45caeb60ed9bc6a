using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Controls and independent references for the texture and sprite binding tests; bodies in
    // Runtime/Mono/Tests/TextureCalls.cpp.
    public static class TextureCalls
    {
        // The engine objects of the class ID (and its subclasses) that exist, bound or not.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ObjectCount(int classID);

        // The device texture ID the texture uploads under.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextureID(Texture texture);

        // The texture's stored colour space: 1 sRGB data, 0 linear data.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ColorSpace(Texture texture);

        // The anisotropy range the textures send to the device.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeviceAnisoRange(out int minimum, out int maximum);

        // Begins (true) or ends (false) the device's frame; answers whether it was inside one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetInsideFrame(bool inside);

        // The recording device's log entries that start with the text.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DeviceLogPrefixCount(string prefix);

        // Texture uploads and deletions the recording device received from another thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DeviceForeignThreadTextureCalls();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreenReadAllowed(bool allowed);

        // The sprite's packing word (bit 0 packed, bit 1 rectangle mode, bits 2-5 rotation) and its
        // texture rectangle offset.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetSpritePacking(Sprite sprite, int bits, Vector2 textureRectOffset);

        // A PNG file written by libpng from RGBA rows (bottom row first in the array; the file
        // stores the top row first).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] LibpngWriteRGBA(int width, int height, byte[] rgba);

        // A baseline JPEG written by libjpeg from RGB rows (bottom row first), and libjpeg's own
        // decode of JPEG bytes into RGB rows (bottom row first).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] LibjpegWriteRGB(int width, int height, byte[] rgb, int quality);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] LibjpegDecodeRGB(byte[] jpeg, out int width, out int height);

        // Nanoseconds per call of the native references in the same run: a memcpy of byteCount
        // bytes, and libpng writing a width x height RGBA image.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double MemcpyNanoseconds(int byteCount, int count);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double LibpngWriteNanoseconds(int width, int height, int count);
    }
}
