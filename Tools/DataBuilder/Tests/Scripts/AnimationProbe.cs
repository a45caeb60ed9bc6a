using VorelEngine;

namespace DataBuilderTests
{
    // On the legacy animation bundle's cube: it asks for 60 frames a second (the virtual clock then
    // advances 1/60 s a frame), and after the animation of each frame (LateUpdate) it logs
    // "legacy frame <frame> time <time> x <local x>", the time and the position in round-trip form.
    public class AnimationProbe : MonoBehaviour
    {
        private void Awake()
        {
            Application.targetFrameRate = 60;
        }

        private void LateUpdate()
        {
            Debug.Log("legacy frame " + Time.frameCount + " time " + Time.time.ToString("R") + " x " +
                      transform.localPosition.x.ToString("R"));
        }
    }
}
