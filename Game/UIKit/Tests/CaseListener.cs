using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The case's own audio listener, with a script clip to play: listeners other cases left behind
    // step aside until Drop. A one-shot UI sound shows as the listener's source taking the
    // sound's pitch over a marker pitch.
    public sealed class CaseListener
    {
        public const float kMarkerPitch = 0.5f;
        public readonly AudioSource ears;
        public readonly AudioClip clip;
        readonly AudioListener[] others;
        readonly bool[] othersEnabled;

        public CaseListener(GameObject holder)
        {
            others = UITools.FindActiveOfType<AudioListener>();
            othersEnabled = new bool[others.Length];
            for (int i = 0; i < others.Length; ++i)
            {
                othersEnabled[i] = others[i].enabled;
                others[i].enabled = false;
            }
            UITools.cachedListener = null;
            holder.AddComponent<AudioListener>();
            ears = holder.AddComponent<AudioSource>();
            ears.pitch = kMarkerPitch;
            clip = AudioCalls.NewClip();
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "click", 4410, 1, 44100, false));
        }

        public void Drop()
        {
            Object.DestroyImmediate(clip);
            for (int i = 0; i < others.Length; ++i)
                if (others[i] != null)
                    others[i].enabled = othersEnabled[i];
        }

        // Whether a sound played since the last call.
        public bool Sounded()
        {
            bool played = ears.pitch != kMarkerPitch;
            ears.pitch = kMarkerPitch;
            return played;
        }
    }
}
