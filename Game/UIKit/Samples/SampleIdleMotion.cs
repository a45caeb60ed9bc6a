using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Keeps an idle clip playing on the base layer of the Animation below the object and now and
    // then cross-fades a breath clip in above it: never the same breath twice in a row when there
    // are several, with a longer pause when there is only one. Without an Animation, or without a
    // breath clip, it removes itself.
    public class SampleIdleMotion : MonoBehaviour
    {
        public const string kIdleName = "Idle";
        public const string kBreathPrefix = "Breathe";
        // Formatted with the object's hierarchy path.
        public const string kNoAnimationWarning = "No Animation found below '{0}'";
        public const int kIdleLayer = 0;
        public const int kBreathLayer = 1;

        // Hides the component shortcut of the same name: this is the animation found at "Start".
        public new Animation animation;
        public AnimationClip idleClip;
        public List<AnimationClip> breathClips = new List<AnimationClip>();
        public float nextBreathTime;
        public int lastBreathIndex;

        void Start()
        {
            animation = GetComponentInChildren<Animation>();
            if (animation == null)
            {
                Debug.LogWarning(string.Format(kNoAnimationWarning, UITools.GetHierarchyPath(gameObject)), this);
                Destroy(this);
                return;
            }
            foreach (AnimationState state in animation)
            {
                AnimationClip clip = state.clip;
                if (clip == null)
                    continue;
                string name = clip.name;
                if (name == kIdleName)
                {
                    state.layer = kIdleLayer;
                    idleClip = clip;
                    animation.Play(name);
                }
                else if (name.StartsWith(kBreathPrefix, System.StringComparison.Ordinal))
                {
                    state.layer = kBreathLayer;
                    breathClips.Add(clip);
                }
            }
            if (breathClips.Count == 0)
                Destroy(this);
        }

        void Update()
        {
            // The removal at "Start" takes effect at the end of the frame; a destroyed animation or
            // clip skips the breath.
            if (animation == null || breathClips.Count == 0)
                return;
            float now = Time.time;
            if (now <= nextBreathTime)
                return;
            AnimationClip clip;
            if (breathClips.Count == 1)
            {
                clip = breathClips[0];
                if (clip == null)
                    return;
                nextBreathTime = now + clip.length + Random.Range(5f, 15f);
            }
            else
            {
                int index = Random.Range(0, breathClips.Count - 1);
                if (index == lastBreathIndex)
                    index = (index + 1) % breathClips.Count;
                lastBreathIndex = index;
                clip = breathClips[index];
                if (clip == null)
                    return;
                nextBreathTime = now + clip.length + Random.Range(2f, 8f);
            }
            animation.CrossFade(clip.name);
        }
    }
}
