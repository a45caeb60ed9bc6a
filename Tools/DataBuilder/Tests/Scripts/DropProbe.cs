using VorelEngine;

namespace DataBuilderTests
{
    // Logs the collision and trigger messages of the dropped box and, every 50 frames, its height.
    public class DropProbe : MonoBehaviour
    {
        private int m_Frames;

        private void OnCollisionEnter(Collision collision) { Debug.Log("OnCollisionEnter " + collision.gameObject.name); }
        private void OnCollisionExit(Collision collision) { Debug.Log("OnCollisionExit " + collision.gameObject.name); }
        private void OnTriggerEnter(Collider other) { Debug.Log("OnTriggerEnter " + other.gameObject.name); }
        private void OnTriggerExit(Collider other) { Debug.Log("OnTriggerExit " + other.gameObject.name); }

        private void Update()
        {
            if (++m_Frames % 50 == 0)
                Debug.Log("height " + m_Frames + " " + transform.position.y.ToString("R"));
        }
    }
}
