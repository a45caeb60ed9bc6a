using VorelEngine;

namespace Tarnholm.UIKit
{
    // Opens the link of the object's label under the clicking pointer.
    public class SampleLinkOpener : MonoBehaviour
    {
        public void Clicked()
        {
            UILabelWidget label = GetComponent<UILabelWidget>();
            if (label == null)
                return;
            string link = label.GetLinkAtWorldPoint(UICamera.lastRayHit.point);
            if (!string.IsNullOrEmpty(link))
                Application.OpenURL(link);
        }
    }
}
