using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Lays its material over the renderers inside its frustum. The fields are stored exactly as
    // given: no consistency step runs on a script change.
    public sealed class Projector : Behaviour
    {
        public extern float nearClipPlane
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float farClipPlane
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Degrees.
        public extern float fieldOfView
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float aspectRatio
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool orthographic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The older name of orthographic.
        public bool orthographicLegacy
        {
            get { return orthographic; }
            set { orthographic = value; }
        }

        public extern float orthographicSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The older name of orthographicSize.
        public float orthographicSizeLegacy
        {
            get { return orthographicSize; }
            set { orthographicSize = value; }
        }

        // Layer mask of the renderers left out.
        public extern int ignoreLayers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Gives the camera on its game object a skybox material of its own.
    public sealed class Skybox : Behaviour
    {
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // Places a flare at its game object. Each setter reaches the flare manager at once while the
    // component is registered there (enabled and active).
    public sealed class LensFlare : Behaviour
    {
        public extern Flare flare
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float brightness
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float fadeSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color color
        {
            get
            {
                Color value;
                INTERNAL_get_color(out value);
                return value;
            }
            set { INTERNAL_set_color(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);
    }
}
