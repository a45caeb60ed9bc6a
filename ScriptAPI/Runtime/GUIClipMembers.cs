namespace VorelEngine
{
    // The clip stack's forwarders: the by-reference calls work on a copy, so the caller's value
    // never changes.
    public sealed partial class GUIClip
    {
        internal static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        // A point through the GUI matrix and the top entry's offsets into screen coordinates.
        public static Vector2 Unclip(Vector2 pos)
        {
            Unclip_Vector2(ref pos);
            return pos;
        }

        // A rectangle's position into screen coordinates (no matrix); the size is kept.
        public static Rect Unclip(Rect rect)
        {
            Unclip_Rect(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static Rect Clip(Rect absoluteRect)
        {
            Internal_Clip_Rect(ref absoluteRect);
            return absoluteRect;
        }

        private static void Unclip_Vector2(ref Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); }
        private static void Unclip_Rect(ref Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); }
        private static void Clip_Vector2(ref Vector2 absolutePos) { INTERNAL_CALL_Clip_Vector2(ref absolutePos); }
        private static void Internal_Clip_Rect(ref Rect absoluteRect) { INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect); }

        // A matrix that cannot be inverted is refused natively (logged) and the old one stays.
        internal static void SetMatrix(Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(ref m);
        }

        internal static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 output = Vector2.zero;
            Internal_GetAbsoluteMousePosition(out output);
            return output;
        }
    }
}
