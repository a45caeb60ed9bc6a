using System.Runtime.CompilerServices;

namespace VorelEngineInternal
{
    // Reproduction captures belong to internal development builds; this player refuses them.
    public sealed class Reproduction
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot();
    }
}
