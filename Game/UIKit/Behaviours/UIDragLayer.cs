using VorelEngine;

namespace Tarnholm.UIKit
{
    // Names the transform under which items travel while dragged, so that they draw above
    // everything else. The last one enabled wins; items are dragged under their own parent while
    // none is enabled.
    public class UIDragLayer : MonoBehaviour
    {
        public static Transform dragLayer;

        protected void OnEnable() { dragLayer = transform; }

        protected void OnDisable()
        {
            if (dragLayer == transform)
                dragLayer = null;
        }
    }
}
