using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VorelEngine
{
    // Invokes a listener list on its target: the handle's target is an array of method handles, each
    // invoked in order with the arguments; one that throws is logged and the next still runs.
    public sealed class WeakListenerBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InvokeCallbacks(object inst, GCHandle gchandle, object[] parameters);
    }
}
