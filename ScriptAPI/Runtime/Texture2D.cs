using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The engine's two-dimensional texture (the native Texture2D): made by scripts, filled and read
    // pixel by pixel or in blocks, uploaded with Apply, loaded from PNG or JPG bytes and encoded
    // back. The platform layer hands player photos and achievement images to scripts as these.
    public class Texture2D : Texture
    {
        public Texture2D(int width, int height)
        {
            Internal_Create(this, width, height, TextureFormat.ARGB32, true, false, IntPtr.Zero);
        }

        public Texture2D(int width, int height, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap, false, IntPtr.Zero);
        }

        public Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear)
        {
            Internal_Create(this, width, height, format, mipmap, linear, IntPtr.Zero);
        }

        internal Texture2D(int width, int height, TextureFormat format, bool mipmap, bool linear, IntPtr nativeTex)
        {
            Internal_Create(this, width, height, format, mipmap, linear, nativeTex);
        }

        public static Texture2D CreateExternalTexture(int width, int height, TextureFormat format, bool mipmap, bool linear, IntPtr nativeTex)
        {
            return new Texture2D(width, height, format, mipmap, linear, nativeTex);
        }

        public extern int mipmapCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(Texture2D mono, int width, int height, TextureFormat format, bool mipmap, bool linear, IntPtr nativeTex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateExternalTexture(IntPtr nativeTex);

        public void SetPixel(int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, ref color); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetPixel(Texture2D self, int x, int y, ref Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetPixel(int x, int y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetPixelBilinear(float u, float v);

        internal static int MipSize(int size, int miplevel) { return Math.Max(size >> miplevel, 1); }

        public void SetPixels(Color[] colors) { SetPixels(colors, 0); }

        public void SetPixels(Color[] colors, int miplevel)
        {
            SetPixels(0, 0, MipSize(width, miplevel), MipSize(height, miplevel), colors, miplevel);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel);

        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors) { SetPixels(x, y, blockWidth, blockHeight, colors, 0); }

        public void SetPixels32(Color32[] colors) { SetPixels32(colors, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels32(Color32[] colors, int miplevel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool LoadImage(byte[] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadRawTextureData(byte[] data);

        public Color[] GetPixels() { return GetPixels(0); }

        public Color[] GetPixels(int miplevel)
        {
            return GetPixels(0, 0, MipSize(width, miplevel), MipSize(height, miplevel), miplevel);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight, int miplevel);

        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight) { return GetPixels(x, y, blockWidth, blockHeight, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int miplevel);

        public Color32[] GetPixels32() { return GetPixels32(0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }

        public void Apply() { Apply(true, false); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Resize(int width, int height, TextureFormat format, bool hasMipMap);

        public bool Resize(int width, int height) { return Internal_ResizeWH(width, height); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_ResizeWH(int width, int height);

        public void Compress(bool highQuality) { INTERNAL_CALL_Compress(this, highQuality); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Compress(Texture2D self, bool highQuality);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize, bool makeNoLongerReadable);

        public Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize) { return PackTextures(textures, padding, maximumAtlasSize, false); }

        public Rect[] PackTextures(Texture2D[] textures, int padding) { return PackTextures(textures, padding, 2048, false); }

        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
        {
            INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, recalculateMipMaps);
        }

        public void ReadPixels(Rect source, int destX, int destY) { ReadPixels(source, destX, destY, true); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ReadPixels(Texture2D self, ref Rect source, int destX, int destY, bool recalculateMipMaps);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern byte[] EncodeToPNG();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern byte[] EncodeToJPG();
    }

    // The faces of a cube map, the image index of each.
    public enum CubemapFace
    {
        PositiveX = 0,
        NegativeX = 1,
        PositiveY = 2,
        NegativeY = 3,
        PositiveZ = 4,
        NegativeZ = 5
    }

    // A cube texture of six square faces (cameras render into it as well).
    public sealed class Cubemap : Texture
    {
        public Cubemap(int size, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, size, format, mipmap);
        }

        public void SetPixel(CubemapFace face, int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, face, x, y, ref color); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetPixel(Cubemap self, CubemapFace face, int x, int y, ref Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetPixel(CubemapFace face, int x, int y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(CubemapFace face, int miplevel);

        public Color[] GetPixels(CubemapFace face) { return GetPixels(face, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, CubemapFace face, int miplevel);

        public void SetPixels(Color[] colors, CubemapFace face) { SetPixels(colors, face, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps, bool makeNoLongerReadable);

        public void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }

        public void Apply() { Apply(true, false); }

        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(Cubemap mono, int size, TextureFormat format, bool mipmap);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothEdges(int smoothRegionWidthInPixels);

        public void SmoothEdges() { SmoothEdges(1); }
    }

    // A volume texture kept in main memory, edited level by level.
    public sealed class Texture3D : Texture
    {
        public Texture3D(int width, int height, int depth, TextureFormat format, bool mipmap)
        {
            Internal_Create(this, width, height, depth, format, mipmap);
        }

        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int miplevel);

        public Color[] GetPixels() { return GetPixels(0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(Color[] colors, int miplevel);

        public void SetPixels(Color[] colors) { SetPixels(colors, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Apply(bool updateMipmaps);

        public void Apply() { Apply(true); }

        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(Texture3D mono, int width, int height, int depth, TextureFormat format, bool mipmap);
    }

    // A large tiled texture that lives only on the device; its tiles are uploaded one by one.
    public sealed class SparseTexture : Texture
    {
        public SparseTexture(int width, int height, TextureFormat format, int mipCount)
        {
            Internal_Create(this, width, height, format, mipCount, false);
        }

        public SparseTexture(int width, int height, TextureFormat format, int mipCount, bool linear)
        {
            Internal_Create(this, width, height, format, mipCount, linear);
        }

        public extern int tileWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int tileHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isCreated { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(SparseTexture mono, int width, int height, TextureFormat format, int mipCount, bool linear);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTile(int tileX, int tileY, int miplevel, Color32[] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdateTileRaw(int tileX, int tileY, int miplevel, byte[] data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UnloadTile(int tileX, int tileY, int miplevel);
    }
}
