using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // What a character controller's move touched: sides, above, below (bits that combine).
    public enum CollisionFlags
    {
        None = 0,
        Sides = 1,
        Above = 2,
        Below = 4,
    }

    // A capsule moved by explicit motions rather than by forces: it slides along what it touches,
    // climbs steps up to its step offset and slopes up to its slope limit, and tells the game
    // object's scripts of every collider it touched ("OnControllerColliderHit").
    public sealed class CharacterController : Collider
    {
        // Moves by the speed under gravity; true when the move ended grounded.
        public bool SimpleMove(Vector3 speed)
        {
            return INTERNAL_CALL_SimpleMove(this, ref speed);
        }

        public CollisionFlags Move(Vector3 motion)
        {
            return INTERNAL_CALL_Move(this, ref motion);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_SimpleMove(CharacterController self, ref Vector3 speed);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern CollisionFlags INTERNAL_CALL_Move(CharacterController self, ref Vector3 motion);

        public extern bool isGrounded { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The change of position of the last move over the frame time.
        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_velocity(out Vector3 value);

        public extern CollisionFlags collisionFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector3 value);

        public extern float slopeLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stepOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool detectCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // One collider a controller's move touched, made and filled by the native side for the
    // "OnControllerColliderHit" message (push is 0 when delivered).
    public class ControllerColliderHit
    {
#pragma warning disable 169, 649
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        internal int m_Push;
#pragma warning restore 169, 649

        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }

        // Of the hit collider, unchecked: a record without one raises NullReferenceException.
        public Rigidbody rigidbody { get { return m_Collider.attachedRigidbody; } }
        public GameObject gameObject { get { return m_Collider.gameObject; } }
        public Transform transform { get { return m_Collider.transform; } }

        public bool push
        {
            get { return m_Push != 0; }
            set { m_Push = value ? 1 : 0; }
        }
    }
}
