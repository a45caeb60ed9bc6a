using VorelEngine;

namespace UIKitScenes
{
    // Logs "clicked" and the object's name when the object is clicked.
    public class TapLogger : MonoBehaviour
    {
        void Clicked() { Debug.Log("clicked " + name); }
    }
}
