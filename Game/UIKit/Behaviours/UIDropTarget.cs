using VorelEngine;

namespace Tarnholm.UIKit
{
    // Marks an object (or, through its parents, its children) as a place where dragged items may
    // be dropped.
    public class UIDropTarget : MonoBehaviour
    {
        // Receives the dropped items; the target's own transform when empty.
        public Transform dropParent;
    }
}
