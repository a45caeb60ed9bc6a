using Tarnholm.UIKit;
using VorelEngine;

namespace UIKitScenes
{
    // Logs "submitted" and the value of the text input whose submit list calls it.
    public class SubmitLogger : MonoBehaviour
    {
        public void LogSubmit()
        {
            UITextInput field = UITextInput.current;
            Debug.Log("submitted " + (field != null ? field.GetValue() : "(no field)"));
        }
    }
}
