using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Plays a legacy animation clip, or an animator state, through the kit's animation player when
    // its UI event reaches this object: forward on the "on" edge, backward on the "off" edge of the
    // two-way events, and can follow the toggle on its object. Notifies once per finish.
    public class UIClipTrigger : MonoBehaviour
    {
        public Animation animationTarget;
        // Played when animationTarget is not set.
        public Animator animatorTarget;
        // Null plays the default clip (or every clip of the animation).
        public string clipOrStateName;
        public List<UIEventCallback> finishCallbacks = new List<UIEventCallback>();
        // The older form of the finish notification: a message without parameter, sent once.
        public GameObject legacyReceiver;
        public string legacyMessage;
        public UIPlayTrigger trigger = UIPlayTrigger.Click;
        public UIPlayDirection onEdgeDirection = UIPlayDirection.Forward;
        public bool rewindFirst;
        public bool deselectOnPlay;
        // The player's enable condition: 1 activates an inactive target and plays it.
        public int inactiveTargetRule;
        // The player's disable condition, handed on unchanged.
        public int deactivateAfter;
        public bool started;
        // The last direction a two-way trigger played.
        public bool activated;
        public bool highlightOnDragOver;

        // The trigger whose finish callbacks are running; other finishes meanwhile are dropped.
        public static UIClipTrigger currentClipTrigger;

        public bool IsTwoWay() { return trigger == UIPlayTrigger.Hover || trigger == UIPlayTrigger.Press; }

        public void Play(bool forward) { Play(forward, false); }

        public void Play(bool forward, bool onlyIfChanged)
        {
            if (animationTarget == null && animatorTarget == null)
                return;
            if (onlyIfChanged)
            {
                if (activated == forward)
                    return;
                activated = forward;
            }
            if (deselectOnPlay && UICamera.selection == gameObject)
                UICamera.SetSelectedObject(null);
            int direction = EdgeDirection();
            if (!forward)
                direction = -direction;
            UIAnimationPlayer player = animationTarget != null
                ? UIAnimationPlayer.Play(animationTarget, clipOrStateName, direction, inactiveTargetRule, deactivateAfter)
                : UIAnimationPlayer.PlayAnimator(animatorTarget, clipOrStateName, direction, inactiveTargetRule, deactivateAfter);
            if (player == null)
                return;
            if (rewindFirst)
                player.JumpToStart();
            // One hook per finish however many entries there are: the list runs them all.
            for (int i = 0; i < finishCallbacks.Count; ++i)
                UIEventCallback.AddToListWithMode(player.finishedCallbacks, OnPlayerFinished, true);
        }

        // The stored direction of the "on" edge; a value outside reverse, toggle and forward plays
        // by its sign, so a stray value never scales the clip's speed.
        int EdgeDirection() { return Math.Sign((int)onEdgeDirection); }

        // The callbacks, or else the older message; the guard is cleared whatever a callback throws.
        public void OnPlayerFinished()
        {
            if (!ReferenceEquals(currentClipTrigger, null))
                return;
            currentClipTrigger = this;
            try
            {
                UIPlayTriggers.NotifyFinished(finishCallbacks, ref legacyReceiver, legacyMessage);
            }
            finally
            {
                currentClipTrigger = null;
            }
        }

        public void HoverChanged(bool isOver)
        {
            if (enabled && UIPlayTriggers.Fires(trigger, UIPlayTrigger.Hover, UIPlayTrigger.HoverOn, UIPlayTrigger.HoverOff, isOver))
                Play(isOver, IsTwoWay());
        }

        public void PressChanged(bool pressed)
        {
            if (enabled && UIPlayTriggers.Fires(trigger, UIPlayTrigger.Press, UIPlayTrigger.PressOn, UIPlayTrigger.PressOff, pressed))
                Play(pressed, IsTwoWay());
        }

        public void SelectionChanged(bool selected)
        {
            if (enabled && UIPlayTriggers.Fires(trigger, UIPlayTrigger.Select, UIPlayTrigger.SelectOn, UIPlayTrigger.SelectOff, selected))
                Play(selected, IsTwoWay());
        }

        public void Clicked()
        {
            if (enabled && trigger == UIPlayTrigger.Click)
                Play(true, false);
        }

        public void DoubleClicked()
        {
            if (enabled && trigger == UIPlayTrigger.DoubleClick)
                Play(true, false);
        }

        public void OnToggleChanged()
        {
            UIToggleControl toggle = UIToggleControl.notifyingToggle;
            if (enabled && !ReferenceEquals(toggle, null) && UIPlayTriggers.FiresOnToggle(trigger, toggle.isOn))
                Play(toggle.isOn, IsTwoWay());
        }

        // A drag coming back over the object plays forward when the pointer that pressed it drags
        // it, or, for a press trigger on a button that lights up under any drag, for every drag.
        public void DragEntered(GameObject dragged)
        {
            if (!enabled || !IsTwoWay())
                return;
            UIPointerState pointer = UICamera.activePointer;
            if (pointer != null && pointer.dragTarget == gameObject)
                Play(true, true);
            else if (highlightOnDragOver && trigger == UIPlayTrigger.Press)
                Play(true, true);
        }

        public void DragExited(GameObject dragged)
        {
            if (enabled && IsTwoWay() && UICamera.rayTarget != gameObject)
                Play(false, true);
        }

        public void Dropped(GameObject dragged)
        {
            if (!enabled || trigger != UIPlayTrigger.Press)
                return;
            UIPointerState pointer = UICamera.activePointer;
            if (pointer == null || pointer.dragTarget != gameObject)
                Play(false, true);
        }

        protected void Awake()
        {
            var button = GetComponent<UIPushButton>();
            if (button != null)
                highlightOnDragOver = button.highlightOnDragOver;
            if (legacyReceiver != null && UIEventCallback.IsListValid(finishCallbacks))
            {
                legacyReceiver = null;
                legacyMessage = null;
            }
        }

        // Without a target the trigger takes the animator on its object or below it, else the
        // legacy animation there; the target plays only through the trigger from here on.
        protected void Start()
        {
            started = true;
            if (animationTarget == null && animatorTarget == null)
            {
                animatorTarget = GetComponentInChildren<Animator>();
                if (animatorTarget == null)
                    animationTarget = GetComponentInChildren<Animation>();
            }
            if (animatorTarget != null)
            {
                if (animatorTarget.enabled)
                    animatorTarget.enabled = false;
            }
            else if (animationTarget != null && animationTarget.enabled)
                animationTarget.enabled = false;
        }

        // Enabled again, the two-way state follows the pointer as it is now.
        protected void OnEnable()
        {
            if (started)
                HoverChanged(UICamera.IsHighlighted(gameObject));
            activated = UIPlayTriggers.ActivatedByPointer(trigger, gameObject, activated);
            UIPlayTriggers.FollowToggle(gameObject, OnToggleChanged, true);
        }

        protected void OnDisable() { UIPlayTriggers.FollowToggle(gameObject, OnToggleChanged, false); }
    }
}
