using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum TextAnchor
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8
    }

    public enum TextAlignment
    {
        Left = 0,
        Center = 1,
        Right = 2
    }

    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3
    }

    // A component drawn in screen space by the GUI layer of the cameras.
    public partial class GUIElement : Behaviour
    {
    }

    // The cameras' layer of GUI elements.
    public sealed class GUILayer : Behaviour
    {
        public GUIElement HitTest(Vector3 screenPosition)
        {
            return INTERNAL_CALL_HitTest(this, ref screenPosition);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern GUIElement INTERNAL_CALL_HitTest(GUILayer self, ref Vector3 screenPosition);
    }

    // A text drawn in screen space.
    public sealed class GUIText : GUIElement
    {
        public Vector2 pixelOffset
        {
            get { Vector2 v; Internal_GetPixelOffset(out v); return v; }
            set { INTERNAL_CALL_Internal_SetPixelOffset(this, ref value); }
        }

        public Color color
        {
            get { Color c; INTERNAL_get_color(out c); return c; }
            set { INTERNAL_set_color(ref value); }
        }

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_GetPixelOffset(out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_SetPixelOffset(GUIText self, ref Vector2 p);

        public extern Font font
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern TextAlignment alignment
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern TextAnchor anchor
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float lineSpacing
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float tabSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int fontSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern FontStyle fontStyle
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool richText
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);
    }

    // A texture drawn in screen space.
    public sealed class GUITexture : GUIElement
    {
        public Color color
        {
            get { Color c; INTERNAL_get_color(out c); return c; }
            set { INTERNAL_set_color(ref value); }
        }

        public Rect pixelInset
        {
            get { Rect r; INTERNAL_get_pixelInset(out r); return r; }
            set { INTERNAL_set_pixelInset(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);

        public extern Texture texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_pixelInset(out Rect value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_pixelInset(ref Rect value);

        public extern RectOffset border
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
