using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Moves its transform toward a target with a frame-rate independent spring, snaps exactly onto
    // it once close enough, then notifies a delegate and a message target and disables itself.
    // Panels glide their content back inside the clip area with it; with refreshScrollArea the bars
    // of the scroll area governing the object follow every step.
    public class UIPanelSpring : MonoBehaviour
    {
        [NonSerialized] public Action finishAction;
        public GameObject finishTarget;
        public string finishMessage;
        [NonSerialized] public Transform ownTransform;
        [NonSerialized] public UIScrollArea scrollArea;
        public Vector3 target;
        public float strength = 10f;
        public bool useWorldSpace;
        public bool useRealTime;
        public bool refreshScrollArea;
        // Squared distance at or below which the spring snaps; 0 until the first step of a movement.
        [NonSerialized] public float arriveThreshold;

        // The spring whose finish notification is running, else null.
        public static UIPanelSpring finishingSpring;

        // Aims the object's spring (added when missing) at a position; a spring already moving
        // keeps the threshold of its first movement. A target or strength that is not a finite
        // number would make the position NaN in every frame: it is refused.
        public static UIPanelSpring Begin(GameObject gameObject, Vector3 position, float strength)
        {
            UIPanelSpring spring = gameObject.GetComponent<UIPanelSpring>();
            if (!IsFinite(position.x) || !IsFinite(position.y) || !IsFinite(position.z) || !IsFinite(strength))
            {
                Debug.LogError("UIPanelSpring.Begin: the target and the strength must be finite numbers; the spring was not started", gameObject);
                return spring;
            }
            if (spring == null)
                spring = gameObject.AddComponent<UIPanelSpring>();
            spring.target = position;
            spring.strength = strength;
            spring.finishAction = null;
            if (!spring.enabled)
            {
                spring.arriveThreshold = 0f;
                spring.enabled = true;
            }
            return spring;
        }

        static bool IsFinite(float value) { return !float.IsNaN(value) && !float.IsInfinity(value); }

        protected void Start() { HandleStart(); }

        protected void Update() { Tick(); }

        public void HandleStart()
        {
            ownTransform = transform;
            if (refreshScrollArea)
                scrollArea = UITools.FindInParents<UIScrollArea>(gameObject);
        }

        public void Tick()
        {
            // The transform lives as long as the spring: a reference test is enough.
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            float dt = useRealTime ? UIRealTime.GetDeltaTime() : Time.deltaTime;
            Vector3 p = useWorldSpace ? ownTransform.position : ownTransform.localPosition;
            if (arriveThreshold == 0f)
                arriveThreshold = (target - p).sqrMagnitude * (useWorldSpace ? 0.001f : 0.00001f);
            p = UIMath.SpringLerpVector3(p, target, strength, dt);
            bool arrived = arriveThreshold >= (target - p).sqrMagnitude;
            if (arrived)
                p = target;
            if (useWorldSpace)
                ownTransform.position = p;
            else
                ownTransform.localPosition = p;
            // Disabled before the notification, so that a callback may begin the next movement
            // (or destroy the object) without the step touching it again.
            if (arrived)
            {
                enabled = false;
                NotifyFinished();
            }
            if (scrollArea != null)
                scrollArea.RefreshBars(true);
        }

        // The guard is cleared even when the delegate or a message handler throws.
        public void NotifyFinished()
        {
            finishingSpring = this;
            try
            {
                if (finishAction != null)
                    finishAction();
                if (finishTarget != null && !string.IsNullOrEmpty(finishMessage))
                    finishTarget.SendMessage(finishMessage, this, SendMessageOptions.DontRequireReceiver);
            }
            finally
            {
                finishingSpring = null;
            }
        }
    }
}
