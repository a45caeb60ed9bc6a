using VorelEngine;

namespace DataBuilderTests
{
    // On the joints bundle's bridge, crate and last chain link: the crate is pushed down with 500 N
    // at frame 200 and logs "OnJointBreak"; at frame 400 the bridge logs its hinge angle and upper
    // limit and the last link the position of its lower end.
    public class JointsProbe : MonoBehaviour
    {
        private int m_Frames;

        private void OnJointBreak(float force) { Debug.Log("OnJointBreak " + name + " " + force.ToString("R")); }

        private void Update()
        {
            ++m_Frames;
            if (m_Frames == 200 && name == "Crate")
                GetComponent<Rigidbody>().AddForce(new Vector3(0, -500, 0));
            if (m_Frames != 400)
                return;
            HingeJoint hinge = GetComponent<HingeJoint>();
            if (hinge != null)
                Debug.Log("bridge " + hinge.angle.ToString("R") + " " + hinge.limits.max.ToString("R"));
            if (name == "Link19")
            {
                Vector3 end = transform.TransformPoint(new Vector3(0, -0.25f, 0));
                Debug.Log("chain " + end.x.ToString("R") + " " + end.y.ToString("R"));
            }
        }
    }
}
