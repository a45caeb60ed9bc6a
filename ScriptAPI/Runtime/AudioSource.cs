using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How a source's volume falls with its distance from the listener.
    public enum AudioRolloffMode
    {
        Logarithmic = 0,
        Linear = 1,
        Custom = 2
    }

    // Plays an audio clip, in 2D or at its game object's position.
    public sealed partial class AudioSource : Behaviour
    {
        // The name of the game objects PlayClipAtPoint makes.
        private const string OneShotName = "One shot audio";

        public AudioSource()
        {
        }

        public extern float volume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // An infinite or NaN pitch is refused with a warning.
        public extern float pitch { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The play position in seconds and in sample frames.
        public extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int timeSamples { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Setting another clip stops the source.
        public extern AudioClip clip { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Plays after a delay given in samples at 44,100 Hz (deprecated: use PlayDelayed).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(ulong delay);

        // Plays the clip at once.
        public void Play()
        {
            Play(0);
        }

        // Plays after a delay in seconds (at once when negative).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayDelayed(float delay);

        // Plays at an absolute time of the mixing clock (AudioSettings.dspTime; at once when negative).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayScheduled(double time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetScheduledStartTime(double time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetScheduledEndTime(double time);

        // Stops the clip and every one-shot.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop();

        // Holds the clip where it is; Play resumes from there.
        public void Pause()
        {
            INTERNAL_CALL_Pause(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Pause(AudioSource self);

        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Plays the clip once over whatever plays, at volume x volumeScale; nothing for a null or
        // destroyed clip.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayOneShot(AudioClip clip, float volumeScale);

        public void PlayOneShot(AudioClip clip)
        {
            PlayOneShot(clip, 1.0f);
        }

        // Plays the clip once at a world position on a game object of its own, which is destroyed
        // when the clip has played: after its length in game time (the clip's length in seconds
        // times the time scale; at the end of the frame for a null clip or a time scale of 0).
        public static void PlayClipAtPoint(AudioClip clip, Vector3 position)
        {
            PlayClipAtPoint(clip, position, 1.0f);
        }

        public static void PlayClipAtPoint(AudioClip clip, Vector3 position, float volume)
        {
            GameObject go = new GameObject(OneShotName);
            go.transform.position = position;
            AudioSource source = (AudioSource)go.AddComponent(typeof(AudioSource));
            source.clip = clip;
            source.volume = volume;
            source.Play();
            float length = clip != null ? clip.length : 0.0f;
            Object.Destroy(go, length * Time.timeScale);
        }

        public extern bool loop { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool ignoreListenerVolume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool playOnAwake { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool ignoreListenerPause { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern AudioVelocityUpdateMode velocityUpdateMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float panLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool bypassEffects { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool bypassListenerEffects { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool bypassReverbZones { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float dopplerLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float spread { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int priority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool mute { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pan { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern AudioRolloffMode rolloffMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The last output block of the source's main channel into the array.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetOutputDataHelper(float[] samples, int channel);

        // The spectrum of the source's main channel into the array.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetSpectrumDataHelper(float[] samples, int channel, FFTWindow window);

        // The listener's four data forms on this source's own clip channel (zeros before the
        // source has played a block since the first request).
        public float[] GetOutputData(int numSamples, int channel)
        {
            float[] samples = new float[numSamples];
            GetOutputDataHelper(samples, channel);
            return samples;
        }

        public void GetOutputData(float[] samples, int channel)
        {
            GetOutputDataHelper(samples, channel);
        }

        public float[] GetSpectrumData(int numSamples, int channel, FFTWindow window)
        {
            float[] samples = new float[numSamples];
            GetSpectrumDataHelper(samples, channel, window);
            return samples;
        }

        public void GetSpectrumData(float[] samples, int channel, FFTWindow window)
        {
            GetSpectrumDataHelper(samples, channel, window);
        }

        // No longer supported: each access logs an error; the getters answer 0.
        public extern float minVolume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxVolume { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float rolloffFactor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
