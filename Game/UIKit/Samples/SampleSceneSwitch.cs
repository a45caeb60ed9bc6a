using VorelEngine;

namespace Tarnholm.UIKit
{
    // Loads the named level when clicked.
    public class SampleSceneSwitch : MonoBehaviour
    {
        public string levelName;

        public void Clicked()
        {
            if (!string.IsNullOrEmpty(levelName))
                Application.LoadLevelByName(levelName);
        }
    }
}
