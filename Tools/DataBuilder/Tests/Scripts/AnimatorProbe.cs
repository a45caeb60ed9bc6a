using VorelEngine;

namespace DataBuilderTests
{
    // On the scripted humanoid's Animator: it asks for 60 frames a second, sets "Speed" to 1 in Start
    // (the controller then goes from Idle to Walk) and, in OnAnimatorIK, puts the right hand on the
    // object "Mark" with full weight. After the animation of each frame (LateUpdate) it logs
    // "animator frame <frame> time <time> walk <normalised time> length <length> loop <loop>" while
    // the base layer's state answers IsName("Walk"), else "animator frame <frame> time <time> not walking",
    // then "animator hand <frame> <hand x y z> mark <mark x y z>" in round-trip form.
    public class AnimatorProbe : MonoBehaviour
    {
        private Animator animator;
        private Transform mark;
        private Transform hand;

        private void Awake()
        {
            Application.targetFrameRate = 60;
            animator = GetComponent<Animator>();
            mark = GameObject.Find("Mark").transform;
            hand = transform.Find("Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand");
        }

        private void Start()
        {
            animator.SetFloat("Speed", 1);
        }

        private void OnAnimatorIK(int layerIndex)
        {
            animator.SetIKPositionWeight(AvatarIKGoal.RightHand, 1);
            animator.SetIKPosition(AvatarIKGoal.RightHand, mark.position);
        }

        private static string Round(Vector3 p)
        {
            return p.x.ToString("R") + " " + p.y.ToString("R") + " " + p.z.ToString("R");
        }

        private void LateUpdate()
        {
            AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
            string head = "animator frame " + Time.frameCount + " time " + Time.time.ToString("R");
            if (state.IsName("Walk"))
                Debug.Log(head + " walk " + state.normalizedTime.ToString("R") + " length " +
                          state.length.ToString("R") + " loop " + state.loop);
            else
                Debug.Log(head + " not walking");
            Debug.Log("animator hand " + Time.frameCount + " " + Round(hand.position) + " mark " + Round(mark.position));
        }
    }
}
