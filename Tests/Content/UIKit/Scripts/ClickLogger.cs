using VorelEngine;

namespace UIKitScenes
{
    // Logs "clicked" and the object's name when a click list calls it.
    public class ClickLogger : MonoBehaviour
    {
        public void LogClick() { Debug.Log("clicked " + name); }
    }
}
