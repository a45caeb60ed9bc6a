using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Springs a clipped panel's transform toward a local position in real time, shifting the clip
    // offset the other way so the clip window stays put on screen and the content scrolls through
    // it. A scroll area on the same object keeps its bars in step; a callback runs once on arrival.
    public class UISpringMover : MonoBehaviour
    {
        [NonSerialized] public Action onArrived;
        [NonSerialized] public UIPanel springPanel;
        [NonSerialized] public Transform springTransform;
        [NonSerialized] public UIScrollArea scrollArea;
        public Vector3 springTarget;
        public float springStrength = 10f;

        // The mover whose arrival callback is running, else null.
        public static UISpringMover activeMover;

        public static UISpringMover Begin(GameObject gameObject, Vector3 target, float strength)
        {
            var mover = gameObject.GetComponent<UISpringMover>();
            if (mover == null)
                mover = gameObject.AddComponent<UISpringMover>();
            mover.springTarget = target;
            mover.springStrength = strength;
            mover.onArrived = null;
            mover.enabled = true;
            return mover;
        }

        void Start() { CacheParts(); }

        void CacheParts()
        {
            springPanel = GetComponent<UIPanel>();
            scrollArea = GetComponent<UIScrollArea>();
            springTransform = transform;
        }

        void Update() { Step(); }

        public virtual void Step()
        {
            if (springTransform == null)
                CacheParts();
            float dt = UIRealTime.GetDeltaTime();
            bool arrived = false;
            Vector3 before = springTransform.localPosition;
            Vector3 after = UIMath.SpringLerpVector3(before, springTarget, springStrength, dt);
            if ((after - springTarget).sqrMagnitude < 0.01f)
            {
                after = springTarget;
                enabled = false;
                arrived = true;
            }
            springTransform.localPosition = after;
            Vector3 d = after - before;
            if (springPanel != null)
            {
                Vector2 c = springPanel.GetClipOffset();
                c.x -= d.x;
                c.y -= d.y;
                springPanel.SetClipOffset(c);
            }
            if (scrollArea != null)
                scrollArea.RefreshBars(false);
            if (arrived && onArrived != null)
            {
                activeMover = this;
                try
                {
                    onArrived();
                }
                finally
                {
                    activeMover = null;
                }
            }
        }
    }
}
