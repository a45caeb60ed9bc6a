using Tarnholm.UIKit;
using VorelEngine;

namespace UIKitScenes
{
    // Links the scroll scene's bar to its two widgets and to the list's scroll area at "Awake",
    // before any of them starts: the scene builder stores a reference only of a field's own class,
    // and these fields hold subclasses.
    public class ScrollBarLink : MonoBehaviour
    {
        public GameObject list;
        public GameObject track;
        public GameObject front;

        void Awake()
        {
            var bar = GetComponent<UIScrollBarControl>();
            bar.background = track.GetComponent<UIWidget>();
            bar.foreground = front.GetComponent<UIWidget>();
            list.GetComponent<UIScrollArea>().verticalBar = bar;
        }
    }
}
