using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Plays the property tweens of one group on an owner object (or its whole hierarchy) when its UI
    // event reaches this object; notifies once all of them finished, and can deactivate the owner
    // once they all ran one way.
    public class UITweenTrigger : MonoBehaviour
    {
        public GameObject tweenOwner;
        public List<UIEventCallback> finishCallbacks = new List<UIEventCallback>();
        // The older form of the finish notification: a message without parameter, sent once.
        public GameObject legacyReceiver;
        public string legacyMessage;
        public UIPropertyTween[] foundTweens;
        public int groupFilter;
        public UIPlayTrigger trigger = UIPlayTrigger.Click;
        public UIPlayDirection onEdgeDirection = UIPlayDirection.Forward;
        public bool rewindFirst;
        public bool rewindIfDisabled;
        // 1: an inactive owner is activated and played; any other value leaves it unplayed.
        public int inactiveTargetRule;
        // +1 or -1: the owner is deactivated once the group's tweens stopped, all last run that way.
        public int deactivateAfter;
        public bool wholeHierarchy;
        public bool started;
        public int runningCount;
        public bool activated;

        // The trigger whose finish callbacks are running; other finishes meanwhile are dropped.
        public static UITweenTrigger currentTweenTrigger;

        GameObject Owner() { return tweenOwner != null ? tweenOwner : gameObject; }

        public void Play(bool forward)
        {
            runningCount = 0;
            GameObject owner = Owner();
            if (!UITools.IsGameObjectActive(owner))
            {
                if (inactiveTargetRule != 1)
                    return;
                UITools.SetActive(owner, true);
            }
            foundTweens = wholeHierarchy ? owner.GetComponentsInChildren<UIPropertyTween>(true) : owner.GetComponents<UIPropertyTween>();
            if (foundTweens.Length == 0)
            {
                if (deactivateAfter != 0)
                    UITools.SetActive(owner, false);
                return;
            }
            // The whole group is counted before any tween starts: one that finishes inside its own
            // Run (no duration, or a frame longer than it) must not end the count early.
            for (int i = 0; i < foundTweens.Length; ++i)
                if (InGroup(foundTweens[i]))
                    ++runningCount;
            bool runForward = onEdgeDirection == UIPlayDirection.Reverse ? !forward : forward;
            for (int i = 0; i < foundTweens.Length; ++i)
            {
                UIPropertyTween tween = foundTweens[i];
                if (!InGroup(tween))
                    continue;
                if (!owner.activeSelf)
                    UITools.SetActive(owner, true);
                if (onEdgeDirection == UIPlayDirection.Toggle)
                {
                    UIEventCallback.AddToListWithMode(tween.finishCallbacks, OnTweenFinished, true);
                    tween.Flip();
                    continue;
                }
                if (rewindFirst || (rewindIfDisabled && !tween.enabled))
                    tween.Rewind();
                UIEventCallback.AddToListWithMode(tween.finishCallbacks, OnTweenFinished, true);
                tween.Run(runForward);
            }
        }

        bool InGroup(UIPropertyTween tween) { return tween != null && tween.groupId == groupFilter; }

        // The finish of the group's last running tween runs the callbacks, or else sends the older
        // message; the guard is cleared whatever a callback throws.
        public void OnTweenFinished()
        {
            if (--runningCount != 0 || !ReferenceEquals(currentTweenTrigger, null))
                return;
            currentTweenTrigger = this;
            try
            {
                UIPlayTriggers.NotifyFinished(finishCallbacks, ref legacyReceiver, legacyMessage);
            }
            finally
            {
                currentTweenTrigger = null;
            }
        }

        protected void Update()
        {
            if (deactivateAfter == 0 || foundTweens == null)
                return;
            bool allThatWay = true;
            for (int i = 0; i < foundTweens.Length; ++i)
            {
                UIPropertyTween tween = foundTweens[i];
                if (!InGroup(tween))
                    continue;
                if (tween.enabled)
                    return;
                if (tween.GetDirection() != deactivateAfter)
                    allThatWay = false;
            }
            if (allThatWay)
                UITools.SetActive(Owner(), false);
            foundTweens = null;
        }

        public void HoverChanged(bool isOver)
        {
            if (enabled && UIPlayTriggers.Fires(trigger, UIPlayTrigger.Hover, UIPlayTrigger.HoverOn, UIPlayTrigger.HoverOff, isOver))
            {
                activated = isOver && trigger == UIPlayTrigger.Hover;
                Play(isOver);
            }
        }

        public void DragExited(GameObject dragged)
        {
            if (enabled && activated)
            {
                activated = false;
                Play(false);
            }
        }

        public void PressChanged(bool pressed)
        {
            if (enabled && UIPlayTriggers.Fires(trigger, UIPlayTrigger.Press, UIPlayTrigger.PressOn, UIPlayTrigger.PressOff, pressed))
            {
                activated = pressed && trigger == UIPlayTrigger.Press;
                Play(pressed);
            }
        }

        public void SelectionChanged(bool selected)
        {
            if (enabled && UIPlayTriggers.Fires(trigger, UIPlayTrigger.Select, UIPlayTrigger.SelectOn, UIPlayTrigger.SelectOff, selected))
            {
                activated = selected && trigger == UIPlayTrigger.Select;
                Play(selected);
            }
        }

        public void Clicked()
        {
            if (enabled && trigger == UIPlayTrigger.Click)
                Play(true);
        }

        public void DoubleClicked()
        {
            if (enabled && trigger == UIPlayTrigger.DoubleClick)
                Play(true);
        }

        public void OnToggleChanged()
        {
            UIToggleControl toggle = UIToggleControl.notifyingToggle;
            if (enabled && !ReferenceEquals(toggle, null) && UIPlayTriggers.FiresOnToggle(trigger, toggle.isOn))
                Play(toggle.isOn);
        }

        protected void Awake()
        {
            if (UIEventCallback.IsListValid(finishCallbacks))
            {
                legacyReceiver = null;
                legacyMessage = null;
            }
        }

        protected void Start()
        {
            started = true;
            if (tweenOwner == null)
                tweenOwner = gameObject;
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
