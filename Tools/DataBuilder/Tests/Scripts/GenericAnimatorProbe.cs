using VorelEngine;

namespace DataBuilderTests
{
    // On the generic animator bundle's cube: it asks for 60 frames a second (the virtual clock then
    // advances 1/60 s a frame), and after the animation of each frame (LateUpdate) it logs
    // "generic frame <frame> time <time> x <x> y <y>", the time and the cube's world position in
    // round-trip form.
    public class GenericAnimatorProbe : MonoBehaviour
    {
        private void Awake()
        {
            Application.targetFrameRate = 60;
        }

        private void LateUpdate()
        {
            Vector3 p = transform.position;
            Debug.Log("generic frame " + Time.frameCount + " time " + Time.time.ToString("R") + " x " +
                      p.x.ToString("R") + " y " + p.y.ToString("R"));
        }
    }
}
