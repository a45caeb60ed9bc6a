using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Runs a callback list per UI event edge of its object. One set's callbacks run at a time: an
    // event that reaches any set while a list runs is dropped.
    public class UIEventCallbackSet : MonoBehaviour
    {
        public List<UIEventCallback> hoverOnCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> hoverOffCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> pressCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> releaseCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> selectCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> deselectCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> clickCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> doubleClickCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> dragEnterCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> dragExitCallbacks = new List<UIEventCallback>();

        // The set whose callbacks are running.
        public static UIEventCallbackSet currentSet;

        // The guard is cleared whatever a callback throws (the exception goes on to the message
        // dispatch): a guard left set would silence every set for the rest of the session.
        void Run(List<UIEventCallback> list)
        {
            if (!ReferenceEquals(currentSet, null))
                return;
            currentSet = this;
            try
            {
                UIEventCallback.ExecuteList(list);
            }
            finally
            {
                currentSet = null;
            }
        }

        void HoverChanged(bool isOver) { Run(isOver ? hoverOnCallbacks : hoverOffCallbacks); }

        void PressChanged(bool pressed) { Run(pressed ? pressCallbacks : releaseCallbacks); }

        void SelectionChanged(bool selected) { Run(selected ? selectCallbacks : deselectCallbacks); }

        void Clicked() { Run(clickCallbacks); }

        void DoubleClicked() { Run(doubleClickCallbacks); }

        void DragEntered(GameObject dragged) { Run(dragEnterCallbacks); }

        void DragExited(GameObject dragged) { Run(dragExitCallbacks); }
    }
}
