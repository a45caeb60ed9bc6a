using VorelEngine;

namespace UIKitScenes
{
    // Stops the game's time when the scene starts, so whatever moves afterwards moves on the UI
    // kit's real-time clock; logs "game time frozen" then, and "game time moved" in any later frame
    // whose game time differs from the frozen one.
    public class FreezeTime : MonoBehaviour
    {
        float frozenAt;
        bool reported;

        void Start()
        {
            Time.timeScale = 0f;
            frozenAt = Time.time;
            Debug.Log("game time frozen");
        }

        void LateUpdate()
        {
            if (reported || Time.time == frozenAt)
                return;
            reported = true;
            Debug.Log("game time moved: " + frozenAt + " -> " + Time.time);
        }
    }
}
