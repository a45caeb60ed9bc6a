using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Pushes the rigidbody of its game object on every fixed step with a world force, a force in
    // the body's space, a world torque and a torque in the body's space. The vectors live natively.
    public sealed class ConstantForce : Behaviour
    {
        public Vector3 force
        {
            get { Vector3 value = default(Vector3); INTERNAL_get_force(out value); return value; }
            set { INTERNAL_set_force(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_force(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_force(ref Vector3 value);

        public Vector3 relativeForce
        {
            get { Vector3 value = default(Vector3); INTERNAL_get_relativeForce(out value); return value; }
            set { INTERNAL_set_relativeForce(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_relativeForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_relativeForce(ref Vector3 value);

        public Vector3 torque
        {
            get { Vector3 value = default(Vector3); INTERNAL_get_torque(out value); return value; }
            set { INTERNAL_set_torque(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_torque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_torque(ref Vector3 value);

        public Vector3 relativeTorque
        {
            get { Vector3 value = default(Vector3); INTERNAL_get_relativeTorque(out value); return value; }
            set { INTERNAL_set_relativeTorque(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_relativeTorque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_relativeTorque(ref Vector3 value);
    }
}
