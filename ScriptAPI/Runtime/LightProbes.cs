using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How the scene's lightmaps are used: one set, a far and a near set, or directional lightmaps.
    public enum LightmapsMode
    {
        Single = 0,
        Dual = 1,
        Directional = 2
    }

    // The baked light probes of a scene: positions, 27 spherical-harmonics coefficients per probe
    // (9 for each of red, green and blue) and the tetrahedra between them.
    public sealed class LightProbes : Object
    {
        // Writes the light at position, interpolated over the tetrahedron around it, into the 27
        // coefficients (all zero without tetrahedra). With a renderer the search starts from the
        // tetrahedron found for it last time, and the one found now is remembered.
        public void GetInterpolatedLightProbe(Vector3 position, Renderer renderer, float[] coefficients)
        {
            INTERNAL_CALL_GetInterpolatedLightProbe(this, ref position, renderer, coefficients);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_GetInterpolatedLightProbe(LightProbes self, ref Vector3 position, Renderer renderer,
                                                                           float[] coefficients);

        public extern Vector3[] positions { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // count * 27 floats; a setter array of another length raises ArgumentException.
        public extern float[] coefficients
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int count { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The number of tetrahedra.
        public extern int cellCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // One lightmap of the scene: the far (or only) texture and the near one.
    public sealed class LightmapData
    {
        internal Texture2D m_Far;
        internal Texture2D m_Near;

        public Texture2D lightmapFar
        {
            get { return m_Far; }
            set { m_Far = value; }
        }

        // The older name of lightmapFar.
        public Texture2D lightmap
        {
            get { return m_Far; }
            set { m_Far = value; }
        }

        public Texture2D lightmapNear
        {
            get { return m_Near; }
            set { m_Near = value; }
        }
    }

    // The scene's baked lighting: its lightmaps (renderers address them by lightmap index), their
    // mode, the colour space they were baked in and the scene's light probes.
    public sealed class LightmapSettings : Object
    {
        // New objects on every read; setting copies the textures of each element (a null element
        // raises NullReferenceException).
        public static extern LightmapData[] lightmaps
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A value outside 0 .. 3 raises ArgumentException.
        public static extern LightmapsMode lightmapsMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Fixed by the bake: setting it does nothing.
        public static extern ColorSpace bakedColorSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern LightProbes lightProbes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Marks where light probes were placed. It holds no positions on this platform: the getter
    // answers an empty array and the setter does nothing.
    public sealed class LightProbeGroup : Behaviour
    {
        public extern Vector3[] probePositions
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
