using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // When a moving audio component updates its velocity: chosen from the game object (a rigid
    // body means fixed steps), at fixed steps or every frame.
    public enum AudioVelocityUpdateMode
    {
        Auto = 0,
        Fixed = 1,
        Dynamic = 2
    }

    // The window applied to the samples before a spectrum is taken (the audio kit's numbers).
    public enum FFTWindow
    {
        Rectangular = 0,
        Triangle = 1,
        Hamming = 2,
        Hanning = 3,
        Blackman = 4,
        BlackmanHarris = 5
    }

    // The ears of the scene; the volume and the pause are global.
    public sealed partial class AudioListener : Behaviour
    {
        public AudioListener()
        {
        }

        // The last output block of the whole mix, numSamples of one channel (0 left, 1 right). The
        // audio kit writes nothing for more samples than a block or a channel the output lacks: a
        // new array then reads zeros.
        public static float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public static void GetOutputData(float[] samples, int channel)
        {
            GetOutputDataHelper(samples, channel);
        }

        // The spectrum of the whole mix's channel: numSamples bands (a power of two from 64 to 8192,
        // else nothing is written) from 0 Hz to half the output rate, of the samples weighted by the
        // window. The mix's recent samples are kept from the first request on: it reads zeros.
        public static float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public static void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }

        public static extern float volume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Pausing holds every source that does not ignore the listener pause, and the mixing clock.
        public static extern bool pause { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public extern AudioVelocityUpdateMode velocityUpdateMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The last output block of the whole mix (channel 0 left, 1 right) into the array; the
        // audio kit's result (0 when filled).
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int GetOutputDataHelper(float[] samples, int channel);

        // The spectrum of the whole mix; the audio kit's result.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int GetSpectrumDataHelper(float[] samples, int channel, FFTWindow window);
    }
}
