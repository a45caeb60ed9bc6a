using VorelEngine;

namespace DataBuilderTests
{
    // Logs the collision entries of a sphere dropped on the terrain and, at frame 300, the distance
    // of a down ray from its centre to the ground.
    public class TerrainRestProbe : MonoBehaviour
    {
        private int m_Frames;

        private void OnCollisionEnter(Collision collision) { Debug.Log("OnCollisionEnter " + name + " " + collision.gameObject.name); }

        private void Update()
        {
            if (++m_Frames != 300)
                return;
            RaycastHit hit;
            if (Physics.Raycast(transform.position, new Vector3(0, -1, 0), out hit, 10))
                Debug.Log("rest " + name + " " + hit.collider.name + " " + hit.distance.ToString("R"));
            else
                Debug.Log("rest " + name + " none");
        }
    }
}
