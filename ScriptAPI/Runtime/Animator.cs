using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Plays an animator controller on its game object's hierarchy through an avatar.
    public sealed class Animator : Behaviour
    {
        public Animator() { }

        // The hash that names states and parameters: the CRC-32 of the name's UTF-8 bytes; 0 for
        // null and "".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StringToHash(string name);
    }
}
