using System.Collections.Generic;
using System.Reflection;
using VorelEngine;

namespace DataBuilderTests
{
    // Walks the character controller along a scripted path with its own gravity: +x up the steps,
    // +z off their side, then -x back along the floor. Logs each collider the first time the
    // controller touches it, any frame whose down ray from the centre is shorter than half the
    // height, and at frame 600 the final position.
    public class ControllerPathProbe : MonoBehaviour
    {
        private const float kHalfHeight = 1.0f;
        // The character is on layer 8: the down ray leaves its own capsule out.
        private const int kGroundMask = ~(1 << 8);
        private static readonly FieldInfo s_HitCollider =
            typeof(ControllerColliderHit).GetField("m_Collider", BindingFlags.NonPublic | BindingFlags.Instance);
        private readonly HashSet<string> m_Touched = new HashSet<string>();
        private CharacterController m_Controller;
        private float m_Fall;
        private int m_Frames;

        private void Start() { m_Controller = GetComponent<CharacterController>(); }

        private void Update()
        {
            ++m_Frames;
            float dt = Time.deltaTime;
            Vector3 speed = m_Frames <= 270 ? new Vector3(1, 0, 0) : m_Frames <= 420 ? new Vector3(0, 0, 0.76f) : new Vector3(-1, 0, 0);
            m_Fall = m_Controller.isGrounded ? -0.5f : m_Fall - 9.81f * dt;
            m_Controller.Move(new Vector3(speed.x * dt, m_Fall * dt, speed.z * dt));
            RaycastHit hit;
            if (!Physics.Raycast(transform.position, new Vector3(0, -1, 0), out hit, 10, kGroundMask))
                Debug.Log("inside " + m_Frames + " no ground");
            else if (hit.distance < kHalfHeight)
                Debug.Log("inside " + m_Frames + " " + hit.distance.ToString("R"));
            if (m_Frames == 600)
            {
                Vector3 p = transform.position;
                Debug.Log("final " + p.x.ToString("R") + " " + p.y.ToString("R") + " " + p.z.ToString("R"));
            }
        }

        private void OnControllerColliderHit(ControllerColliderHit hit)
        {
            Collider collider = (Collider)s_HitCollider.GetValue(hit);
            if (collider != null && m_Touched.Add(collider.name))
                Debug.Log("controller hit " + collider.name);
        }
    }
}
