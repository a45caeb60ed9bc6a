using VorelEngine;

namespace DataBuilderTests
{
    // On the legacy animation bundle's cube: after the animation of each frame (LateUpdate) it logs
    // "legacy frame <frame> time <time> x <local x>", the time and the position in round-trip form.
    public class AnimationProbe : MonoBehaviour
    {
        private void LateUpdate()
        {
            Debug.Log("legacy frame " + Time.frameCount + " time " + Time.time.ToString("R") + " x " +
                      transform.localPosition.x.ToString("R"));
        }
    }
}
