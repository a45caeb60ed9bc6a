using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How the cursor is drawn; this player draws every cursor the same way.
    public enum CursorMode
    {
        Auto = 0,
        ForceSoftware = 1
    }

    // The mouse cursor's image: a texture with the hot spot in its pixels; null restores the
    // default cursor of the player settings.
    public sealed class Cursor
    {
        public static void SetCursor(Texture2D texture, CursorMode cursorMode)
        {
            SetCursor(texture, Vector2.zero, cursorMode);
        }

        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetCursor(Texture2D texture, ref Vector2 hotspot, CursorMode cursorMode);
    }
}
