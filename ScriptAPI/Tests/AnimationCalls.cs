using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The curve bindings of script fields, reached from the tests; bodies in
    // Runtime/Mono/Tests/AnimationCalls.cpp. A bound curve is kept natively under the number Bind
    // answers until Release.
    public static class AnimationCalls
    {
        // Binds the attribute (a dotted field path) of the behaviour, a curve of class 114 with the
        // behaviour's script on its own game object: through the animator's hash-keyed front end
        // or the legacy string-keyed one. -1 when it does not bind.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Bind(MonoBehaviour behaviour, string attribute, bool animator);

        // Binds the behaviour's enable flag through its registered binding (custom type 24): the
        // value-type code it answers (100001 bool), -1 when it does not bind.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BindEnabled(MonoBehaviour behaviour, out int curve);

        // The bound curve's kind (5 float, 6 bool; 0 unbound).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Kind(int curve);

        // Writes the value through the bound curve (false when nothing was written) and reads it
        // back through it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Write(int curve, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Read(int curve);

        // Remembers where the behaviour's managed instance lies now; whether it lies elsewhere
        // than when last remembered.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RememberInstanceAddress(MonoBehaviour behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool InstanceMoved(MonoBehaviour behaviour);

        // Forgets every bound curve.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Release();
    }
}
