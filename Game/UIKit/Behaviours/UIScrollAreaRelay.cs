using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sits on objects inside a scroll area (items, backgrounds) and forwards their press, drag and
    // scroll events to the area, so the content can be dragged from anywhere. A link found
    // automatically follows the item into another area after a release.
    public class UIScrollAreaRelay : MonoBehaviour
    {
        public UIScrollArea scrollArea;
        // The older name of the same link, moved into scrollArea when that is empty.
        public UIScrollArea legacyScrollArea;
        [NonSerialized] public Transform relayTransform;
        // The area the relay last set or confirmed itself.
        [NonSerialized] public UIScrollArea knownArea;
        [NonSerialized] public bool autoFound;
        [NonSerialized] public bool started;

        public void FindScrollArea()
        {
            UIScrollArea found = UITools.FindInParents<UIScrollArea>(gameObject);
            if (scrollArea == null)
            {
                scrollArea = found;
                autoFound = true;
            }
            else if (scrollArea == found)
                autoFound = true;
            knownArea = scrollArea;
        }

        protected void Start()
        {
            started = true;
            FindScrollArea();
        }

        protected void OnEnable()
        {
            relayTransform = transform;
            if (scrollArea == null && legacyScrollArea != null)
            {
                scrollArea = legacyScrollArea;
                legacyScrollArea = null;
            }
            if (started && (autoFound || knownArea == null))
                FindScrollArea();
        }

        void PressChanged(bool pressed)
        {
            // Someone else changed the link: it is no longer followed automatically.
            if (autoFound && knownArea != scrollArea)
            {
                knownArea = scrollArea;
                autoFound = false;
            }
            if (scrollArea != null && enabled && gameObject.activeInHierarchy)
                scrollArea.HandlePress(pressed);
            // The item may have been moved into another area meanwhile.
            if (!pressed && autoFound)
            {
                scrollArea = UITools.FindInParents<UIScrollArea>(gameObject);
                knownArea = scrollArea;
            }
        }

        // The area reads the pointer itself: the delta is not passed on.
        void Dragged(Vector2 delta)
        {
            if (scrollArea != null && UITools.IsBehaviourActive(this))
                scrollArea.HandleDrag();
        }

        void Scrolled(float amount)
        {
            if (scrollArea != null && UITools.IsBehaviourActive(this))
                scrollArea.HandleWheel(amount);
        }
    }
}
