using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum FogMode
    {
        Linear = 1,
        Exponential = 2,
        ExponentialSquared = 3
    }

    // The scene's render settings: fog, ambient light, halo and flare strength, skybox. The fog
    // and ambient setters reach the shaders at once; the halo and flare setters refresh every
    // light's halo and flare. Nothing is range-checked here.
    public sealed class RenderSettings : Object
    {
        public static extern bool fog { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern FogMode fogMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static Color fogColor
        {
            get { Color value; INTERNAL_get_fogColor(out value); return value; }
            set { INTERNAL_set_fogColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_fogColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_fogColor(ref Color value);

        public static extern float fogDensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float fogStartDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float fogEndDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public static Color ambientLight
        {
            get { Color value; INTERNAL_get_ambientLight(out value); return value; }
            set { INTERNAL_set_ambientLight(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_get_ambientLight(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_set_ambientLight(ref Color value);

        public static extern float haloStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float flareStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float flareFadeSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern Material skybox { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A box of the baked occlusion data (cameras may stand in it); its centre and size only store.
    public sealed class OcclusionArea : Component
    {
        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector3 value);
    }

    // A door of the baked occlusion data: while closed it blocks sight through its gate.
    public sealed class OcclusionPortal : Component
    {
        public extern bool open { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
