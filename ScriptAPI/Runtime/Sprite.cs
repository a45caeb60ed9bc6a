using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The mesh a sprite draws with: its whole rectangle or a tight outline of its opaque pixels.
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1
    }

    // How an atlas packed a sprite.
    public enum SpritePackingMode
    {
        Tight = 0,
        Rectangle = 1
    }

    // The rotation an atlas applied to a packed sprite.
    public enum SpritePackingRotation
    {
        None = 0,
        FlipHorizontal = 1,
        FlipVertical = 2,
        Rotate180 = 3,
        Any = 15
    }

    // A rectangle of a texture with a pivot, drawn as a small mesh.
    public sealed class Sprite : Object
    {
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits, uint extrude, SpriteMeshType meshType, Vector4 border)
        {
            return INTERNAL_CALL_Create(texture, ref rect, ref pivot, pixelsToUnits, extrude, meshType, ref border);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits, uint extrude, SpriteMeshType meshType)
        {
            return Create(texture, rect, pivot, pixelsToUnits, extrude, meshType, Vector4.zero);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits, uint extrude)
        {
            return Create(texture, rect, pivot, pixelsToUnits, extrude, SpriteMeshType.Tight, Vector4.zero);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits)
        {
            return Create(texture, rect, pivot, pixelsToUnits, 0, SpriteMeshType.Tight, Vector4.zero);
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100.0f, 0, SpriteMeshType.Tight, Vector4.zero);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Sprite INTERNAL_CALL_Create(Texture2D texture, ref Rect rect, ref Vector2 pivot, float pixelsToUnits, uint extrude, SpriteMeshType meshType, ref Vector4 border);

        public extern Bounds bounds { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rect rect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Texture2D texture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rect textureRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool packed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern SpritePackingMode packingMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern SpritePackingRotation packingRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Vector2 textureRectOffset { get { Vector2 value; Internal_GetTextureRectOffset(this, out value); return value; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetTextureRectOffset(Sprite sprite, out Vector2 output);

        public extern Vector4 border { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // Draws one sprite with a tint.
    public sealed class SpriteRenderer : Renderer
    {
        public Sprite sprite { get { return GetSprite_INTERNAL(); } set { SetSprite_INTERNAL(value); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Sprite GetSprite_INTERNAL();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetSprite_INTERNAL(Sprite sprite);

        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_color(ref Color value);
    }
}

namespace VorelEngine.Sprites
{
    // What UI code needs to draw a sliced sprite: its texture-coordinate rectangles, its padding
    // and its minimum size.
    public sealed class DataUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GetInnerUV(Sprite sprite);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GetOuterUV(Sprite sprite);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GetPadding(Sprite sprite);

        public static Vector2 GetMinSize(Sprite sprite) { Vector2 value; Internal_GetMinSize(sprite, out value); return value; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_GetMinSize(Sprite sprite, out Vector2 output);
    }
}
