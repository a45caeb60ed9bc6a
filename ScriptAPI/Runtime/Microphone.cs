using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Recording from the machine's microphones (needs the user's microphone right). A device name
    // that is empty or not in devices selects the first device.
    public static class Microphone
    {
        // A new clip of lengthSec x frequency frames that records while it plays (over and over
        // when loop is set); null, with the error logged, when the recording cannot start.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AudioClip Start(string deviceName, bool loop, int lengthSec, int frequency);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End(string deviceName);

        // The names of the recording devices (unique: a repeated name gets a number).
        public static extern string[] devices { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsRecording(string deviceName);

        // The frame the recording writes next.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPosition(string deviceName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetDeviceCaps(string deviceName, out int minFreq, out int maxFreq);
    }
}
