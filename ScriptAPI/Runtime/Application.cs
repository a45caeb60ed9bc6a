using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Application-wide state that scripts read: whether the player runs while not focused, the
    // page address and source value of a web build (empty in this player), the kind of player.
    public sealed class Application
    {
        // Setting it to true while the player is paused resumes the player.
        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string absoluteURL
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static string absoluteUrlAlias
        {
            get { return absoluteURL; }
        }

        public static extern string srcValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isWebPlayer
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
