using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Facts about the device and its graphics: the platform layer's device information and the
    // graphics device's capabilities.
    public sealed class SystemInfo
    {
        public static extern string operatingSystem
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string processorType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int processorCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int systemMemorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsMemorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string graphicsDeviceName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string graphicsDeviceVendor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsDeviceID
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsDeviceVendorID
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string graphicsDeviceVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsShaderLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsPixelFillrate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsRenderTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsRenderToCubemap
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsImageEffects
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supports3DTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsComputeShaders
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsInstancing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsSparseTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int supportedRenderTargetCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsStencil
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsVertexPrograms
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Formats 0 to 20; any other raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SupportsRenderTextureFormat(int format);

        public static extern int npotSupport
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceUniqueIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceModel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsAccelerometer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsGyroscope
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsLocationService
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsVibration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int deviceType
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int maxTextureSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
