using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls whose bodies live in the native test host (Runtime/Mono/Tests/NetworkCalls.cpp).
    public static class NetworkCalls
    {
        // The ping records the script API made and has not released yet.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LivePingRecords();

        // Invokes the call on the view's game object as if it had arrived with these argument
        // bytes; answers the bridge's result.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool InvokeArriving(NetworkView view, string name, byte[] arguments);

        // Reads the argument bytes against the declarations of the view's scripts as a server does
        // before it passes a call on, running nothing; answers whether they can be read.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ReadArriving(NetworkView view, string name, byte[] arguments);

        // Packs the view ID, mode 1 and the position natively and sends the call "Move", count times.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SendNativeMove(NetworkView view, ref Vector3 position, int count);

        // The state the script's OnSerializeNetworkView writes (plain packer), and its reading back
        // (answers the packer's ok flag).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] WriteScriptState(MonoBehaviour script);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ReadScriptState(MonoBehaviour script, byte[] state);

        // "OnNetworkInstantiate" on the hierarchy's scripts, the time stamp in milliseconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendOnNetworkInstantiate(GameObject root, long timestamp);
    }
}
