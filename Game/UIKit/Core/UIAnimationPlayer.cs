using System.Collections;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // What a play does with an object that is not active in the hierarchy: every value other
    // than EnableThenPlay leaves it alone and plays nothing.
    public enum UIEnableCondition
    {
        DoNothing = 0,
        EnableThenPlay = 1,
    }

    // After which direction a finished play deactivates the object.
    public enum UIDisableCondition
    {
        DisableAfterReverse = -1,
        DoNotDisable = 0,
        DisableAfterForward = 1,
    }

    // Plays one animation of an object on the kit's real-time clock, so it runs while the game is
    // paused or slowed: the legacy Animation's clips (all of them or one by name), or one state of
    // an Animator. Directions are ints: 1 forward, -1 reverse, 0 the opposite of the last play.
    // The player advances the animation itself (the legacy component is disabled while it plays),
    // disables itself at the end and then runs its finish callbacks (or sends its message) once
    // per play, deactivating the object afterwards when asked to.
    public class UIAnimationPlayer : MonoBehaviour
    {
        public List<UIEventCallback> finishedCallbacks = new List<UIEventCallback>();
        // The older form of the notification: a message sent by name, no receiver required.
        public GameObject messageTarget;
        public string finishedMessage;
        public Animation legacyAnimation;
        // Driven when there is no legacy animation.
        public Animator animator;
        public string stateName = "";
        public int lastDirection;
        // Non-zero: the object is deactivated after a play finishes in this direction.
        public int disableDirection;
        public bool notifyPending;

        // The player whose finish notification runs; callbacks read it to learn who finished.
        public static UIAnimationPlayer notifyingPlayer;

        // ---- the static plays

        // Plays the named clip (null: every clip) of the animation; null when the animation is
        // missing or its object is inactive and the enable condition is not EnableThenPlay.
        // The caller adds its finish callbacks to the returned player.
        public static UIAnimationPlayer Play(Animation animation, string clipName, int direction,
                                             int enableCondition, int disableCondition)
        {
            if (animation == null)
                return null;
            UIAnimationPlayer player = Prepare(animation.gameObject, enableCondition, disableCondition);
            if (player == null)
                return null;
            player.legacyAnimation = animation;
            player.animator = null;
            player.Play(clipName, direction);
            animation.Sample();
            return player;
        }

        public static UIAnimationPlayer Play(Animation animation, string clipName, int direction)
        {
            return Play(animation, clipName, direction, (int)UIEnableCondition.DoNothing, (int)UIDisableCondition.DoNotDisable);
        }

        public static UIAnimationPlayer Play(Animation animation, int direction)
        {
            return Play(animation, null, direction, (int)UIEnableCondition.DoNothing, (int)UIDisableCondition.DoNotDisable);
        }

        // Plays one state of the animator on its first layer.
        public static UIAnimationPlayer PlayAnimator(Animator animator, string stateName, int direction,
                                                     int enableCondition, int disableCondition)
        {
            if (animator == null)
                return null;
            UIAnimationPlayer player = Prepare(animator.gameObject, enableCondition, disableCondition);
            if (player == null)
                return null;
            player.animator = animator;
            player.legacyAnimation = null;
            player.Play(stateName, direction);
            animator.Update(0f);
            return player;
        }

        public static UIAnimationPlayer PlayAnimator(Animator animator, string stateName, int direction)
        {
            return PlayAnimator(animator, stateName, direction, (int)UIEnableCondition.DoNothing, (int)UIDisableCondition.DoNotDisable);
        }

        // The object's player, made on demand, with the notification list emptied; null for an
        // inactive object that may not be activated. Activating also activates the children and
        // rebuilds every panel on them at once, so the first frame shows them.
        static UIAnimationPlayer Prepare(GameObject target, int enableCondition, int disableCondition)
        {
            if (!UITools.IsGameObjectActive(target))
            {
                if (enableCondition != (int)UIEnableCondition.EnableThenPlay)
                    return null;
                UITools.SetActive(target, true);
                UIPanel[] panels = target.GetComponentsInChildren<UIPanel>();
                for (int i = 0; i < panels.Length; ++i)
                    panels[i].Refresh();
            }
            UIAnimationPlayer player = target.GetComponent<UIAnimationPlayer>();
            if (player == null)
                player = target.AddComponent<UIAnimationPlayer>();
            player.disableDirection = disableCondition;
            if (player.finishedCallbacks == null)
                player.finishedCallbacks = new List<UIEventCallback>();
            player.finishedCallbacks.Clear();
            return player;
        }

        // ---- queries

        // The first layer's normalised time, clamped to 0..1; 0 without an animator.
        public float GetAnimatorProgress()
        {
            if (animator == null)
                return 0f;
            return Mathf.Clamp01(animator.GetCurrentAnimatorStateInfo(0).normalizedTime);
        }

        // Whether the last play has further to go. An animator without controller has nothing to
        // play (its progress stays 0, so a forward play would never end), and neither has one
        // whose first layer is not in the played state: the controller has no state of that name,
        // so the animator stayed in another one, whose progress says nothing about this play.
        public bool IsRunning()
        {
            if (legacyAnimation == null)
            {
                if (animator == null || animator.runtimeAnimatorController == null)
                    return false;
                AnimatorStateInfo current = animator.GetCurrentAnimatorStateInfo(0);
                if (!current.IsName(stateName))
                    return false;
                float progress = Mathf.Clamp01(current.normalizedTime);
                return lastDirection == -1 ? progress != 0f : progress != 1f;
            }
            IEnumerator states = legacyAnimation.GetEnumerator();
            while (states.MoveNext())
            {
                var state = (AnimationState)states.Current;
                if (!legacyAnimation.IsPlaying(state.name))
                    continue;
                if (lastDirection == 1)
                {
                    if (state.time < state.length)
                        return true;
                }
                else if (lastDirection == -1)
                {
                    if (state.time > 0f)
                        return true;
                }
                else
                    return true;
            }
            return false;
        }

        // ---- playing

        public void Play(string clipName, int direction)
        {
            if (direction == 0)
                direction = lastDirection == 1 ? -1 : 1;
            if (legacyAnimation != null)
            {
                PlayLegacy(clipName, direction);
                return;
            }
            if (animator == null)
                return;
            // Turning a running play of the same state only changes its direction; the one
            // notification it owes stays the one it was started with.
            if (enabled && stateName == clipName && IsRunning())
            {
                lastDirection = direction;
                return;
            }
            enabled = true;
            notifyPending = true;
            lastDirection = direction;
            stateName = clipName;
            animator.Play(clipName, 0, direction == -1 ? 1f : 0f);
        }

        void PlayLegacy(string clipName, int direction)
        {
            enabled = true;
            // The player advances the clips itself, on real time.
            legacyAnimation.enabled = false;
            bool all = string.IsNullOrEmpty(clipName);
            if (all)
            {
                if (!legacyAnimation.isPlaying)
                    legacyAnimation.Play();
            }
            else if (!legacyAnimation.IsPlaying(clipName))
                legacyAnimation.Play(clipName);

            IEnumerator states = legacyAnimation.GetEnumerator();
            while (states.MoveNext())
            {
                var state = (AnimationState)states.Current;
                if (!all && state.name != clipName)
                    continue;
                state.speed = Mathf.Abs(state.speed) * direction;
                if (direction == -1 && state.time <= 0f)
                    state.time = state.length;
                else if (direction == 1 && state.time >= state.length)
                    state.time = 0f;
            }
            lastDirection = direction;
            notifyPending = true;
            legacyAnimation.Sample();
        }

        // Moves the last play to its end at once: the legacy clips to their length after a forward
        // play and to 0 after a reverse one (nothing before the first play), the animator's state
        // to normalised time 1 after a forward play, else 0. The pose is applied at once.
        public void JumpToEnd()
        {
            if (legacyAnimation != null)
            {
                if (lastDirection != 0)
                    SetLegacyTimes(lastDirection == 1);
                return;
            }
            if (animator != null)
                JumpAnimator(lastDirection == 1 ? 1f : 0f);
        }

        // Moves the last play back to its start: the legacy clips to 0 after a forward play and to
        // their length after a reverse one (nothing before the first play), the animator's state
        // to normalised time 1 after a reverse play, else 0.
        public void JumpToStart()
        {
            if (legacyAnimation != null)
            {
                if (lastDirection != 0)
                    SetLegacyTimes(lastDirection == -1);
                return;
            }
            if (animator != null)
                JumpAnimator(lastDirection == -1 ? 1f : 0f);
        }

        void SetLegacyTimes(bool toLength)
        {
            IEnumerator states = legacyAnimation.GetEnumerator();
            while (states.MoveNext())
            {
                var state = (AnimationState)states.Current;
                state.time = toLength ? state.length : 0f;
            }
            legacyAnimation.Sample();
        }

        void JumpAnimator(float normalizedTime)
        {
            animator.Play(stateName, 0, normalizedTime);
            animator.Update(0f);
        }

        // ---- the frame

        protected void Start() { HandleStart(); }

        protected void Update() { Tick(); }

        // With valid callbacks the message form is dropped, so only the callbacks notify.
        public void HandleStart()
        {
            if (messageTarget != null && UIEventCallback.IsListValid(finishedCallbacks))
            {
                messageTarget = null;
                finishedMessage = null;
            }
        }

        // Advances the play by the real-time delta; a paused frame (delta 0) changes nothing.
        public void Tick()
        {
            float delta = UIRealTime.GetDeltaTime();
            if (delta == 0f)
                return;
            if (animator != null && legacyAnimation == null)
            {
                animator.Update(lastDirection == -1 ? -delta : delta);
                if (IsRunning())
                    return;
                animator.enabled = false;
                enabled = false;
            }
            else if (legacyAnimation != null)
            {
                if (AdvanceLegacy(delta))
                    return;
                enabled = false;
            }
            else
            {
                // The animation went away (destroyed, or never set): stop without notifying.
                enabled = false;
                return;
            }
            NotifyFinished();
        }

        // Moves every playing state by its speed and samples; whether any has further to go. The
        // comparisons are written so that a time made NaN by a NaN or infinite speed lands on the
        // end of its clip and is never written.
        bool AdvanceLegacy(float delta)
        {
            bool running = false;
            IEnumerator states = legacyAnimation.GetEnumerator();
            while (states.MoveNext())
            {
                var state = (AnimationState)states.Current;
                if (!legacyAnimation.IsPlaying(state.name))
                    continue;
                float movement = state.speed * delta;
                float time = state.time + movement;
                if (movement < 0f)
                {
                    if (time > 0f)
                    {
                        state.time = time;
                        running = true;
                    }
                    else
                        state.time = 0f;
                }
                else
                {
                    float length = state.length;
                    if (time < length)
                    {
                        state.time = time;
                        running = true;
                    }
                    else
                        state.time = length;
                }
            }
            legacyAnimation.Sample();
            return running;
        }

        // Once per play: the callbacks, then the message; dropped while another player notifies.
        // The object is deactivated afterwards when the play ended in the disable direction.
        void NotifyFinished()
        {
            if (!notifyPending)
                return;
            notifyPending = false;
            if (ReferenceEquals(notifyingPlayer, null))
            {
                notifyingPlayer = this;
                try
                {
                    UIEventCallback.ExecuteList(finishedCallbacks);
                    if (messageTarget != null && !string.IsNullOrEmpty(finishedMessage))
                        messageTarget.SendMessage(finishedMessage, SendMessageOptions.DontRequireReceiver);
                }
                finally
                {
                    notifyingPlayer = null;
                }
            }
            if (disableDirection != 0 && disableDirection == lastDirection)
                UITools.SetActive(gameObject, false);
        }
    }
}
