using VorelEngine;

namespace DataBuilderTests
{
    // On the hand-goal bundle's rig: in each IK pass of its Animator it puts the left-hand goal, with
    // weight 1, on the "Mark" object's position, and logs "hand goal frame <frame> layer <layer> mark
    // <x> <y> <z>" (the mark in round-trip form) so that the run can tell the pass was reached.
    public class HandGoalProbe : MonoBehaviour
    {
        private Transform m_Mark;

        private void Start()
        {
            m_Mark = GameObject.Find("Mark").transform;
        }

        private void OnAnimatorIK(int layer)
        {
            if (m_Mark == null)
                m_Mark = GameObject.Find("Mark").transform;
            Vector3 p = m_Mark.position;
            Animator animator = GetComponent<Animator>();
            animator.SetIKPosition(AvatarIKGoal.LeftHand, p);
            animator.SetIKPositionWeight(AvatarIKGoal.LeftHand, 1);
            Debug.Log("hand goal frame " + Time.frameCount + " layer " + layer + " mark " + p.x.ToString("R") + " " +
                      p.y.ToString("R") + " " + p.z.ToString("R"));
        }
    }
}
