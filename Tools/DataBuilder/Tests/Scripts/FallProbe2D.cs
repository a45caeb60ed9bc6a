using VorelEngine;

namespace DataBuilderTests
{
    // Counts the fixed steps and logs, every frame, their number and the body's height and depth
    // (the 2D write-back keeps the transform's z).
    public class FallProbe2D : MonoBehaviour
    {
        private int m_FixedSteps;

        private void FixedUpdate() { ++m_FixedSteps; }

        private void Update()
        {
            Vector3 p = transform.position;
            Debug.Log("fall " + m_FixedSteps + " " + p.y.ToString("R") + " " + p.z.ToString("R"));
        }
    }
}
