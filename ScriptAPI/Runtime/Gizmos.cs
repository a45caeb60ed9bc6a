using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Scene-view gizmos. The player has no scene view: the drawing calls draw nothing, the colour
    // reads white and the matrix the identity.
    public sealed class Gizmos
    {
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawLine(ref Vector3 from, ref Vector3 to);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawWireSphere(ref Vector3 center, float radius);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawSphere(ref Vector3 center, float radius);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawWireCube(ref Vector3 center, ref Vector3 size);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawCube(ref Vector3 center, ref Vector3 size);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawIcon(ref Vector3 center, string name, bool allowScaling);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawGUITexture(ref Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder, Material mat);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_get_color(out Color value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_set_color(ref Color value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_get_matrix(out Matrix4x4 value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_set_matrix(ref Matrix4x4 value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DrawFrustum(ref Vector3 center, float fov, float maxRange, float minRange, float aspect);
    }
}
