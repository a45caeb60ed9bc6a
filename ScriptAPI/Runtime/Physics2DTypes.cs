using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How AddForce and its siblings apply their vector: a force integrated over the next fixed step,
    // or an impulse that changes the velocity at once.
    public enum ForceMode2D { Force = 0, Impulse = 1 }

    public enum RigidbodyInterpolation2D { None = 0, Interpolate = 1, Extrapolate = 2 }

    public enum RigidbodySleepMode2D { NeverSleep = 0, StartAwake = 1, StartAsleep = 2 }

    public enum CollisionDetectionMode2D { None = 0, Continuous = 1 }

    // A simulated 2D body: pose, velocities, mass properties, damping, the kinematic, fixed-angle,
    // simulated and sleep state, forces and the conversions between the body's space and the
    // world's. Angles are degrees. All of it is native; a destroyed body raises in the call.
    public sealed class Rigidbody2D : Component
    {
        public Rigidbody2D()
        {
        }

        public Vector2 position { get { Vector2 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public extern float rotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void MovePosition(Vector2 position) { INTERNAL_CALL_MovePosition(this, ref position); }
        public void MoveRotation(float angle) { INTERNAL_CALL_MoveRotation(this, angle); }

        public Vector2 velocity { get { Vector2 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
        public extern float angularVelocity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mass { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 centerOfMass
        {
            get { Vector2 v; INTERNAL_get_centerOfMass(out v); return v; }
            set { INTERNAL_set_centerOfMass(ref value); }
        }
        public Vector2 worldCenterOfMass { get { Vector2 v; INTERNAL_get_worldCenterOfMass(out v); return v; } }
        public extern float inertia { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float drag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float angularDrag { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float gravityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isKinematic { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool fixedAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsSleeping();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsAwake();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Sleep();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void WakeUp();

        public extern bool simulated { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodyInterpolation2D interpolation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RigidbodySleepMode2D sleepMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CollisionDetectionMode2D collisionDetectionMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void AddForce(Vector2 force, ForceMode2D mode) { INTERNAL_CALL_AddForce(this, ref force, mode); }
        public void AddForce(Vector2 force) { INTERNAL_CALL_AddForce(this, ref force, ForceMode2D.Force); }
        public void AddRelativeForce(Vector2 relativeForce, ForceMode2D mode) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, mode); }
        public void AddRelativeForce(Vector2 relativeForce) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, ForceMode2D.Force); }
        public void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode)
        {
            INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, mode);
        }
        public void AddForceAtPosition(Vector2 force, Vector2 position)
        {
            INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, ForceMode2D.Force);
        }
        public void AddTorque(float torque) { AddTorque(torque, ForceMode2D.Force); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddTorque(float torque, ForceMode2D mode);

        public Vector2 GetPoint(Vector2 point) { Vector2 v = Vector2.zero; Rigidbody2D_CUSTOM_INTERNAL_GetPoint(this, point, out v); return v; }
        public Vector2 GetRelativePoint(Vector2 relativePoint)
        {
            Vector2 v = Vector2.zero;
            Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(this, relativePoint, out v);
            return v;
        }
        public Vector2 GetVector(Vector2 vector) { Vector2 v = Vector2.zero; Rigidbody2D_CUSTOM_INTERNAL_GetVector(this, vector, out v); return v; }
        public Vector2 GetRelativeVector(Vector2 relativeVector)
        {
            Vector2 v = Vector2.zero;
            Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(this, relativeVector, out v);
            return v;
        }
        public Vector2 GetPointVelocity(Vector2 point)
        {
            Vector2 v = Vector2.zero;
            Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(this, point, out v);
            return v;
        }
        public Vector2 GetRelativePointVelocity(Vector2 relativePoint)
        {
            Vector2 v = Vector2.zero;
            Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(this, relativePoint, out v);
            return v;
        }

        private static void Rigidbody2D_CUSTOM_INTERNAL_GetPoint(Rigidbody2D self, Vector2 point, out Vector2 value)
        {
            INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(self, ref point, out value);
        }
        private static void Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(Rigidbody2D self, Vector2 relativePoint, out Vector2 value)
        {
            INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(self, ref relativePoint, out value);
        }
        private static void Rigidbody2D_CUSTOM_INTERNAL_GetVector(Rigidbody2D self, Vector2 vector, out Vector2 value)
        {
            INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(self, ref vector, out value);
        }
        private static void Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(Rigidbody2D self, Vector2 relativeVector, out Vector2 value)
        {
            INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(self, ref relativeVector, out value);
        }
        private static void Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(Rigidbody2D self, Vector2 point, out Vector2 value)
        {
            INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(self, ref point, out value);
        }
        private static void Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(Rigidbody2D self, Vector2 relativePoint, out Vector2 value)
        {
            INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(self, ref relativePoint, out value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_position(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_position(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_MovePosition(Rigidbody2D self, ref Vector2 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_MoveRotation(Rigidbody2D self, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_velocity(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_velocity(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_centerOfMass(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_centerOfMass(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldCenterOfMass(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddForce(Rigidbody2D self, ref Vector2 force, ForceMode2D mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddRelativeForce(Rigidbody2D self, ref Vector2 relativeForce, ForceMode2D mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_AddForceAtPosition(Rigidbody2D self, ref Vector2 force, ref Vector2 position, ForceMode2D mode);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(Rigidbody2D self, ref Vector2 relativePoint,
                                                                                              out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(Rigidbody2D self, ref Vector2 vector, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(Rigidbody2D self, ref Vector2 relativeVector,
                                                                                               out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(Rigidbody2D self, ref Vector2 point,
                                                                                              out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(Rigidbody2D self, ref Vector2 relativePoint,
                                                                                                      out Vector2 value);
    }

    // One point of a 2D collision, seen from the receiving object: the point, the normal from the
    // other object towards the receiver, the other object's collider and the receiver's own.
    // Filled natively.
    public struct ContactPoint2D
    {
#pragma warning disable 649, 414
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal Collider2D m_Collider;
        internal Collider2D m_OtherCollider;
#pragma warning restore 649, 414

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public Collider2D collider { get { return m_Collider; } }
        public Collider2D otherCollider { get { return m_OtherCollider; } }
    }

    // What a 2D collision message hands the receiver, made anew for every handler: the other
    // object's rigidbody and collider, the contact points and the relative velocity (the
    // receiver's minus the other's). Filled natively.
    public class Collision2D
    {
#pragma warning disable 649, 414
        internal Rigidbody2D m_Rigidbody;
        internal Collider2D m_Collider;
        internal ContactPoint2D[] m_Contacts;
        internal Vector2 m_RelativeVelocity;
#pragma warning restore 649, 414

        public Collision2D()
        {
        }

        public Rigidbody2D rigidbody { get { return m_Rigidbody; } }
        public Collider2D collider { get { return m_Collider; } }
        public ContactPoint2D[] contacts { get { return m_Contacts; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }

        // The other side's body when it has one, else its collider (a static collider).
        public Transform transform
        {
            get
            {
                if (m_Rigidbody != null)
                    return m_Rigidbody.transform;
                return m_Collider != null ? m_Collider.transform : null;
            }
        }

        public GameObject gameObject
        {
            get
            {
                if (m_Rigidbody != null)
                    return m_Rigidbody.gameObject;
                return m_Collider != null ? m_Collider.gameObject : null;
            }
        }
    }
}
