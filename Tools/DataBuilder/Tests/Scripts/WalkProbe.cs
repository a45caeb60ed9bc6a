using VorelEngine;

namespace DataBuilderTests
{
    // On the walk bundle's camera. At start it sends the agent to the target and logs the corners
    // of a path from the agent to the target ("corners (x, y, z) ..."); then it logs the agent's
    // remaining distance once a second ("remaining <distance>"), the owner of the off-mesh link the
    // first frame the agent crosses one ("crossing <link's game object>"), and "arrived" the first
    // frame the agent's path is done and within its stopping distance.
    public class WalkProbe : MonoBehaviour
    {
        private NavMeshAgent m_Agent;
        private float m_Seconds;
        private bool m_Crossing;
        private bool m_Arrived;

        private static string Format(Vector3 v)
        {
            return "(" + v.x.ToString("F2") + ", " + v.y.ToString("F2") + ", " + v.z.ToString("F2") + ")";
        }

        private void Start()
        {
            m_Agent = GameObject.Find("Agent").GetComponent<NavMeshAgent>();
            Vector3 target = GameObject.Find("Target").transform.position;
            if (!m_Agent.SetDestination(target))
                Debug.Log("destination refused");
            NavMeshPath path = new NavMeshPath();
            NavMesh.CalculatePath(m_Agent.transform.position, target, -1, path);
            string corners = "corners";
            foreach (Vector3 corner in path.corners)
                corners += " " + Format(corner);
            Debug.Log(corners);
        }

        private void Update()
        {
            m_Seconds += Time.deltaTime;
            if (m_Seconds >= 1f)
            {
                m_Seconds -= 1f;
                Debug.Log("remaining " + m_Agent.remainingDistance.ToString("F2"));
            }
            if (m_Agent.isOnOffMeshLink && !m_Crossing)
            {
                OffMeshLinkData link = m_Agent.currentOffMeshLinkData;
                Debug.Log("crossing " + (link.offMeshLink != null ? link.offMeshLink.name : "an unowned link"));
            }
            m_Crossing = m_Agent.isOnOffMeshLink;
            if (!m_Arrived && !m_Agent.pathPending && m_Agent.remainingDistance <= m_Agent.stoppingDistance)
            {
                m_Arrived = true;
                Debug.Log("arrived");
            }
        }
    }
}
