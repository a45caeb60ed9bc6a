using System.Collections;

namespace VorelEngine
{
    // One point of a collision, seen from the receiving object. Filled natively; read only.
    public struct ContactPoint
    {
#pragma warning disable 649
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private Collider m_ThisCollider;
        private Collider m_OtherCollider;
#pragma warning restore 649

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider thisCollider { get { return m_ThisCollider; } }
        public Collider otherCollider { get { return m_OtherCollider; } }
    }

    // What a collision message hands the receiver: the other object's body and collider, the
    // relative velocity and the contact points. Filled natively when the message is delivered.
    public class Collision : IEnumerable
    {
#pragma warning disable 649
        private Vector3 m_RelativeVelocity;
        private Rigidbody m_Rigidbody;
        private Collider m_Collider;
        private ContactPoint[] m_Contacts;
#pragma warning restore 649

        public Collision() {}

        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public ContactPoint[] contacts { get { return m_Contacts; } }

        // The body's transform when the other object has one, else the collider's.
        public Transform transform { get { return rigidbody != null ? rigidbody.transform : collider.transform; } }
        public GameObject gameObject { get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; } }
        public Component other { get { return m_Rigidbody != null ? (Component)m_Rigidbody : (Component)m_Collider; } }

        public virtual IEnumerator GetEnumerator() { return m_Contacts.GetEnumerator(); }

        public Vector3 relativeVelocityLegacy { get { return m_RelativeVelocity; } }
        public Vector3 zeroVectorLegacy { get { return Vector3.zero; } }
    }
}
