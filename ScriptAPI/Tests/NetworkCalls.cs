using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Internal calls whose bodies live in the native test host (Runtime/Mono/Tests/NetworkCalls.cpp).
    public static class NetworkCalls
    {
        // The ping records the script API made and has not released yet.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LivePingRecords();
    }
}
