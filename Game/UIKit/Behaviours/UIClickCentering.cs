using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sits on a scroll area's item: clicking it centres it, through the UIChildCentering above
    // when there is one, else by gliding the clipping panel above directly.
    public class UIClickCentering : MonoBehaviour
    {
        void Clicked()
        {
            var centering = UITools.FindInParents<UIChildCentering>(gameObject);
            if (centering != null)
            {
                if (centering.enabled)
                    centering.CenterTarget(transform);
                return;
            }
            var panel = UITools.FindInParents<UIPanel>(gameObject);
            if (panel == null || panel.clipMode == UIClipMode.NoClip)
                return;
            var area = panel.GetComponent<UIScrollArea>();
            if (area == null)
                return;
            Transform panelTransform = panel.transform;
            Vector3 target = -panelTransform.InverseTransformPoint(transform.position);
            if (!area.AllowsHorizontal())
                target.x = panelTransform.localPosition.x;
            if (!area.AllowsVertical())
                target.y = panelTransform.localPosition.y;
            UISpringMover.Begin(panel.gameObject, target, 6f);
        }
    }
}
