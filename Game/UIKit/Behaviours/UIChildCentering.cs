using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sits on the object whose children are a scroll area's items. When a drag of the area ends
    // (and at "Start") it glides the panel so that the child nearest the centre of the clip area
    // is centred, taking the area's remaining inertia into account; with a page threshold a short
    // flick that stays on the centred child moves on to its neighbour.
    public class UIChildCentering : MonoBehaviour
    {
        public const string kNoScrollAreaWarning = "UIChildCentering needs a UIScrollArea above it";

        // Handed to the spring mover as its arrival callback on each centring.
        [NonSerialized] public Action centeredAction;
        public UIScrollArea scrollArea;
        [NonSerialized] public GameObject lastCentered;
        public float glideStrength = 8f;
        // Drag distance in pixels past which a drag moves one child on; 0: no paging.
        public float pageThreshold;

        public GameObject GetLastCentered() { return lastCentered; }

        // The player sends no "OnValidate": the threshold is made positive at "Start" as well.
        protected void Start()
        {
            OnValidate();
            CenterNearest();
        }

        protected void OnValidate() { pageThreshold = Mathf.Abs(pageThreshold); }

        public void CenterAfterDrag()
        {
            if (enabled)
                CenterNearest();
        }

        public void CenterNearest()
        {
            if (scrollArea == null)
            {
                scrollArea = UITools.FindInParents<UIScrollArea>(gameObject);
                if (scrollArea == null)
                {
                    Debug.LogWarning(kNoScrollAreaWarning, this);
                    enabled = false;
                    return;
                }
                scrollArea.dragFinished = CenterAfterDrag;
                if (scrollArea.horizontalBar != null)
                    scrollArea.horizontalBar.dragFinished = CenterAfterDrag;
                if (scrollArea.verticalBar != null)
                    scrollArea.verticalBar.dragFinished = CenterAfterDrag;
            }
            UIPanel panel = scrollArea.GetPanel();
            if (panel == null)
                return;
            Vector3 panelCenter = PanelCenter(panel);
            // Where the content would come to rest on its inertia.
            Vector3 pickPoint = panelCenter - scrollArea.GetInertia() * (scrollArea.inertiaGain * 0.1f);
            scrollArea.SetInertia(Vector3.zero);

            Transform own = transform;
            int count = own.childCount, nearestIndex = -1;
            float nearestDistance = float.MaxValue;
            for (int i = 0; i < count; ++i)
            {
                // Strictly nearer: of equal distances the earlier child wins.
                float distance = (own.GetChild(i).position - pickPoint).sqrMagnitude;
                if (distance < nearestDistance)
                {
                    nearestDistance = distance;
                    nearestIndex = i;
                }
            }
            Transform nearest = nearestIndex >= 0 ? own.GetChild(nearestIndex) : null;

            UIPointerState pointer = UICamera.activePointer;
            if (pageThreshold > 0f && pointer != null && nearest != null && lastCentered != null && lastCentered.transform == nearest)
            {
                Vector2 travel = pointer.pressTravel;
                float d = scrollArea.axes == UIScrollAxes.HorizontalOnly ? travel.x :
                          scrollArea.axes == UIScrollAxes.VerticalOnly ? travel.y : travel.magnitude;
                if (d > pageThreshold && nearestIndex > 0)
                    nearest = own.GetChild(nearestIndex - 1);
                else if (d < -pageThreshold && nearestIndex + 1 < count)
                    nearest = own.GetChild(nearestIndex + 1);
            }
            CenterTarget(nearest, panelCenter);
        }

        // The midpoint of the panel's bottom-left and top-right world corners.
        static Vector3 PanelCenter(UIPanel panel)
        {
            Vector3[] corners = panel.GetWorldCorners();
            return (corners[0] + corners[2]) * 0.5f;
        }

        public void CenterTarget(Transform target)
        {
            if (scrollArea != null && scrollArea.GetPanel() != null)
                CenterTarget(target, PanelCenter(scrollArea.GetPanel()));
        }

        public void CenterTarget(Transform target, Vector3 panelCenter)
        {
            UIPanel panel = scrollArea != null ? scrollArea.GetPanel() : null;
            if (target == null || panel == null)
            {
                lastCentered = null;
                return;
            }
            lastCentered = target.gameObject;
            Transform panelTransform = panel.transform;
            Vector3 offset = panelTransform.InverseTransformPoint(target.position) - panelTransform.InverseTransformPoint(panelCenter);
            if (!scrollArea.AllowsHorizontal())
                offset.x = 0f;
            if (!scrollArea.AllowsVertical())
                offset.y = 0f;
            offset.z = 0f;
            UISpringMover mover = UISpringMover.Begin(panel.gameObject, panelTransform.localPosition - offset, glideStrength);
            mover.onArrived = centeredAction;
        }
    }
}
