using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Sampling filter of a texture.
    public enum FilterMode
    {
        Point = 0,
        Bilinear = 1,
        Trilinear = 2
    }

    // What sampling does outside 0..1: repeat the texture or clamp to its edge.
    public enum TextureWrapMode
    {
        Repeat = 0,
        Clamp = 1
    }

    // The process-wide anisotropic filtering mode.
    public enum AnisotropicFiltering
    {
        Disable = 0,
        Enable = 1,
        ForceEnable = 2
    }

    // The engine's texture formats by number.
    public enum TextureFormat
    {
        Alpha8 = 1,
        ARGB4444 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        RGB565 = 7,
        DXT1 = 10,
        DXT3 = 11,
        DXT5 = 12,
        RGBA4444 = 13,
        BGRA32 = 14,
        PVRTC_RGB2 = 30,
        PVRTC_RGBA2 = 31,
        PVRTC_RGB4 = 32,
        PVRTC_RGBA4 = 33,
        ETC_RGB4 = 34,
        ATC_RGB4 = 35,
        ATC_RGBA8 = 36,
        EAC_R = 41,
        EAC_R_SIGNED = 42,
        EAC_RG = 43,
        EAC_RG_SIGNED = 44,
        ETC2_RGB = 45,
        ETC2_RGBA1 = 46,
        ETC2_RGBA8 = 47
    }

    // The engine-object handle of every texture kind; materials, property blocks and the global
    // shader state take and give textures through it.
    public class Texture : Object
    {
        // The size of the texture's data (a camera texture: the video size); render textures may be resized.
        public virtual int width { get { return Internal_GetWidth(this); } set { throw new Exception("only a render texture's size can be set"); } }
        public virtual int height { get { return Internal_GetHeight(this); } set { throw new Exception("only a render texture's size can be set"); } }

        public static extern int masterTextureLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern AnisotropicFiltering anisotropicFiltering { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGlobalAnisotropicFilteringLimits(int forcedMin, int globalMax);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetWidth(Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetHeight(Texture texture);

        public extern FilterMode filterMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int anisoLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextureWrapMode wrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mipMapBias { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // 1 / width and 1 / height.
        public Vector2 texelSize { get { Vector2 value; Internal_GetTexelSize(this, out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetTexelSize(Texture texture, out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern IntPtr GetNativeTexturePtr();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetNativeTextureID();
    }
}
