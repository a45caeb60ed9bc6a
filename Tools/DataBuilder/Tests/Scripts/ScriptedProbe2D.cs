using VorelEngine;

namespace DataBuilderTests
{
    // On the falling box: logs "landed <other name>" for every OnCollisionEnter2D, read through the
    // collision record's members, and at the 150th fixed step one downward Physics2D.RaycastAll
    // through the box's column as "ray <collider names in hit order>".
    public class LandingProbe2D : MonoBehaviour
    {
        private int m_FixedSteps;

        private void OnCollisionEnter2D(Collision2D collision)
        {
            Collider2D other = collision.collider;
            Debug.Log("landed " + (other == null ? "-" : other.gameObject.name) + " " + collision.contacts.Length);
        }

        private void FixedUpdate()
        {
            if (++m_FixedSteps != 150)
                return;
            RaycastHit2D[] hits = Physics2D.RaycastAll(new Vector2(transform.position.x, 4), -Vector2.up, 10);
            string names = "ray";
            foreach (RaycastHit2D hit in hits)
                names += " " + hit.collider.gameObject.name;
            Debug.Log(names);
        }
    }

    // On the pendulum's bob: logs "angle <fixed steps> <joint angle>" every 50 fixed steps.
    public class PendulumProbe2D : MonoBehaviour
    {
        private int m_FixedSteps;
        private HingeJoint2D m_Hinge;

        private void Start() { m_Hinge = GetComponent<HingeJoint2D>(); }

        private void FixedUpdate()
        {
            if (++m_FixedSteps % 50 == 0)
                Debug.Log("angle " + m_FixedSteps + " " + m_Hinge.jointAngle.ToString("R"));
        }
    }
}
