using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sizes the object's widget to the bounds of another hierarchy's widgets plus insets.
    public class SampleContentWrapper : MonoBehaviour
    {
        public const string kRootIsSelfError = "SampleContentWrapper: the content root is the object itself";
        public const string kInsideRootError = "SampleContentWrapper: the object lies inside its content root";

        public Transform contentRoot;
        public int insetLeft;
        public int insetRight;
        public int insetBottom;
        public int insetTop;

        void Start() { Wrap(); }

        public void Wrap()
        {
            if (contentRoot == null)
                return;
            Transform own = transform;
            if (contentRoot == own)
            {
                Debug.LogError(kRootIsSelfError, this);
                return;
            }
            if (UITools.IsChild(contentRoot, own))
            {
                Debug.LogError(kInsideRootError, this);
                return;
            }
            UIWidget widget = GetComponent<UIWidget>();
            Transform parent = own.parent;
            if (widget == null || parent == null)
                return;
            Bounds b = UIMath.CalculateRelativeBounds(parent, contentRoot, false);
            float x0 = b.min.x + insetLeft, y0 = b.min.y + insetBottom;
            float x1 = b.max.x + insetRight, y1 = b.max.y + insetTop;
            widget.SetRect(x0, y0, x1 - x0, y1 - y0);
        }
    }
}
