using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum ColorSpace
    {
        Uninitialized = -1,
        Gamma = 0,
        Linear = 1
    }

    // The six default quality levels by index.
    public enum QualityLevel
    {
        Fastest = 0,
        Fast = 1,
        Simple = 2,
        Good = 3,
        Beautiful = 4,
        Fantastic = 5
    }

    // How the shadow projection of directional lights is fitted.
    public enum ShadowProjection
    {
        CloseFit = 0,
        StableFit = 1
    }

    // The number of bones that move each skinned vertex.
    public enum BlendWeights
    {
        OneBone = 1,
        TwoBones = 2,
        FourBones = 4
    }

    // The named quality levels and the fields of the current one; the colour space the build asked
    // for and the one the device renders in.
    public sealed class QualitySettings
    {
        public static extern string[] names
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetQualityLevel();

        // The index is clamped into the levels; expensive changes (multisampling, sync) may rebuild
        // the rendering surface.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetQualityLevel(int index, bool applyExpensiveChanges);

        public static void SetQualityLevel(int index) { SetQualityLevel(index, true); }

        public static extern QualityLevel currentLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IncreaseLevel(bool applyExpensiveChanges);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DecreaseLevel(bool applyExpensiveChanges);

        public static void IncreaseLevel() { IncreaseLevel(false); }
        public static void DecreaseLevel() { DecreaseLevel(false); }

        public static extern int pixelLightCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern ShadowProjection shadowProjection
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int shadowCascades
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float shadowDistance
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int masterTextureLimit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int anisotropicFiltering
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float lodBias
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int maximumLODLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int particleRaycastBudget
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool softVegetation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int maxQueuedFrames
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int vSyncCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int antiAliasing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern BlendWeights blendWeights
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern ColorSpace desiredColorSpace
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The desired colour space when the device supports sRGB, else gamma.
        public static extern ColorSpace activeColorSpace
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
