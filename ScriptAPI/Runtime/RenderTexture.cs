using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        Shadowmap = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
        DefaultHDR = 9
    }

    public enum RenderTextureReadWrite
    {
        Default = 0,
        Linear = 1,
        sRGB = 2
    }

    // A texture that cameras and the immediate drawing calls render into. Its device surfaces
    // are made on first use (or by Create); the description cannot change while they exist. The
    // temporary pool hands out textures by description and destroys those left unused.
    public class RenderTexture : Texture
    {
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format, RenderTextureReadWrite readWrite)
        {
            Internal_CreateRenderTexture(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            this.format = format;
            // Default follows the active colour space: linear rendering writes through sRGB conversion.
            bool sRGB = readWrite == RenderTextureReadWrite.sRGB ||
                        (readWrite == RenderTextureReadWrite.Default && QualitySettings.activeColorSpace == ColorSpace.Linear);
            Internal_SetSRGBReadWrite(this, sRGB);
        }

        public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
            : this(width, height, depth, format, RenderTextureReadWrite.Default) { }

        public RenderTexture(int width, int height, int depth)
            : this(width, height, depth, RenderTextureFormat.Default, RenderTextureReadWrite.Default) { }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateRenderTexture(RenderTexture rt);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RenderTexture GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format, RenderTextureReadWrite readWrite, int antiAliasing);

        public static RenderTexture GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format, RenderTextureReadWrite readWrite)
        {
            return GetTemporary(width, height, depthBuffer, format, readWrite, 1);
        }

        public static RenderTexture GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format)
        {
            return GetTemporary(width, height, depthBuffer, format, RenderTextureReadWrite.Default, 1);
        }

        public static RenderTexture GetTemporary(int width, int height, int depthBuffer)
        {
            return GetTemporary(width, height, depthBuffer, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 1);
        }

        public static RenderTexture GetTemporary(int width, int height)
        {
            return GetTemporary(width, height, 0, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 1);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseTemporary(RenderTexture temp);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetWidth(RenderTexture mono);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetWidth(RenderTexture mono, int width);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetHeight(RenderTexture mono);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetHeight(RenderTexture mono, int width);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetSRGBReadWrite(RenderTexture mono, bool sRGB);

        public override int width { get { return Internal_GetWidth(this); } set { Internal_SetWidth(this, value); } }
        public override int height { get { return Internal_GetHeight(this); } set { Internal_SetHeight(this, value); } }

        // Bits of the depth buffer: 0, 16 or 24.
        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isPowerOfTwo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool sRGB { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern RenderTextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useMipMap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool generateMips { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isCubemap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isVolume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int volumeDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int antiAliasing { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enableRandomWrite { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public bool Create() { return INTERNAL_CALL_Create(this); }
        public void Release() { INTERNAL_CALL_Release(this); }
        public bool IsCreated() { return INTERNAL_CALL_IsCreated(this); }
        public void DiscardContents() { INTERNAL_CALL_DiscardContents(this); }
        public void MarkRestoreExpected() { INTERNAL_CALL_MarkRestoreExpected(this); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Create(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Release(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_IsCreated(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DiscardContents(RenderTexture self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DiscardContents(bool discardColor, bool discardDepth);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_MarkRestoreExpected(RenderTexture self);

        public RenderBuffer colorBuffer { get { RenderBuffer value; GetColorBuffer(out value); return value; } }
        public RenderBuffer depthBuffer { get { RenderBuffer value; GetDepthBuffer(out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetColorBuffer(out RenderBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetDepthBuffer(out RenderBuffer buffer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetGlobalShaderProperty(string propertyName);

        // The render target of the drawing calls; null is the back buffer.
        public static extern RenderTexture active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 GetTexelOffset() { Vector2 value; Internal_GetTexelOffset(this, out value); return value; }

        // Kept for old scripts: takes four values and changes nothing.
        public void NoOpLegacy(int a, int b, int c, int d) { }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetTexelOffset(RenderTexture tex, out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SupportsStencil(RenderTexture rt);
    }
}
