using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Where a hinge or slider stands against its limits: 0 inactive, 1 at the lower limit, 2 at
    // the upper one, 3 with both limits equal.
    public enum JointLimitState2D { Inactive = 0, LowerLimit = 1, UpperLimit = 2, EqualLimits = 3 }

    // A joint motor: the speed it drives towards and the largest force or torque it may use.
    public struct JointMotor2D
    {
        private float m_MotorSpeed;
        private float m_MaximumMotorForce;

        public float motorSpeed { get { return m_MotorSpeed; } set { m_MotorSpeed = value; } }
        public float maximumMotorForce { get { return m_MaximumMotorForce; } set { m_MaximumMotorForce = value; } }
    }

    // A hinge's angle range in degrees.
    public struct JointAngleLimits2D
    {
        private float m_LowerAngle;
        private float m_UpperAngle;

        public float lowerAngle { get { return m_LowerAngle; } set { m_LowerAngle = value; } }
        public float upperAngle { get { return m_UpperAngle; } set { m_UpperAngle = value; } }
    }

    // A slider's translation range along its axis.
    public struct JointTranslationLimits2D
    {
        private float m_LowerTranslation;
        private float m_UpperTranslation;

        public float lowerTranslation { get { return m_LowerTranslation; } set { m_LowerTranslation = value; } }
        public float upperTranslation { get { return m_UpperTranslation; } set { m_UpperTranslation = value; } }
    }

    // A wheel's suspension: its damping ratio, frequency (Hz) and axis angle (degrees).
    public struct JointSuspension2D
    {
        private float m_DampingRatio;
        private float m_Frequency;
        private float m_Angle;

        public float dampingRatio { get { return m_DampingRatio; } set { m_DampingRatio = value; } }
        public float frequency { get { return m_Frequency; } set { m_Frequency = value; } }
        public float angle { get { return m_Angle; } set { m_Angle = value; } }
    }

    // The base of the 2D joints: the connected body (null ties the joint to the world) and whether
    // the two bodies still collide.
    public class Joint2D : Behaviour
    {
        public Joint2D()
        {
        }

        public extern Rigidbody2D connectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool collideConnected { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A joint with an anchor on each body, in each body's own space.
    public class AnchoredJoint2D : Joint2D
    {
        public AnchoredJoint2D()
        {
        }

        public Vector2 anchor { get { Vector2 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector2 connectedAnchor
        {
            get { Vector2 v; INTERNAL_get_connectedAnchor(out v); return v; }
            set { INTERNAL_set_connectedAnchor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_anchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_anchor(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_connectedAnchor(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_connectedAnchor(ref Vector2 value);
    }

    // A spring between the anchors: rest distance, damping ratio and frequency (0 is rigid).
    public sealed class SpringJoint2D : AnchoredJoint2D
    {
        public SpringJoint2D()
        {
        }

        public extern float distance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float dampingRatio { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 value = Vector2.zero;
            SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value);
            return value;
        }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(SpringJoint2D joint, float timeStep, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_GetReactionTorque(SpringJoint2D self, float timeStep);
    }

    // The anchors held at a distance, or only kept from going beyond it.
    public sealed class DistanceJoint2D : AnchoredJoint2D
    {
        public DistanceJoint2D()
        {
        }

        public extern float distance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool maxDistanceOnly { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 value = Vector2.zero;
            DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value);
            return value;
        }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(DistanceJoint2D joint, float timeStep, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_GetReactionTorque(DistanceJoint2D self, float timeStep);
    }

    // Two bodies turning about the anchors, with an optional motor and angle limits (degrees).
    public sealed class HingeJoint2D : AnchoredJoint2D
    {
        public HingeJoint2D()
        {
        }

        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Assigning turns the motor on.
        public JointMotor2D motor { get { JointMotor2D v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }
        // Assigning turns the limits on.
        public JointAngleLimits2D limits
        {
            get { JointAngleLimits2D v; INTERNAL_get_limits(out v); return v; }
            set { INTERNAL_set_limits(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_motor(ref JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_limits(out JointAngleLimits2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_limits(ref JointAngleLimits2D value);

        public extern JointLimitState2D limitState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 value = Vector2.zero;
            HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value);
            return value;
        }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(HingeJoint2D joint, float timeStep, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_GetReactionTorque(HingeJoint2D self, float timeStep);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_GetMotorTorque(HingeJoint2D self, float timeStep);
    }

    // Two bodies sliding along an axis at an angle (degrees), with an optional motor and limits.
    public sealed class SliderJoint2D : AnchoredJoint2D
    {
        public SliderJoint2D()
        {
        }

        public extern float angle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public JointMotor2D motor { get { JointMotor2D v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }
        public JointTranslationLimits2D limits
        {
            get { JointTranslationLimits2D v; INTERNAL_get_limits(out v); return v; }
            set { INTERNAL_set_limits(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_motor(ref JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_limits(out JointTranslationLimits2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_limits(ref JointTranslationLimits2D value);

        public extern JointLimitState2D limitState { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float referenceAngle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointTranslation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public float GetMotorForce(float timeStep) { return INTERNAL_CALL_GetMotorForce(this, timeStep); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_GetMotorForce(SliderJoint2D self, float timeStep);
    }

    // A wheel on a suspension axis, with an optional motor.
    public sealed class WheelJoint2D : AnchoredJoint2D
    {
        public WheelJoint2D()
        {
        }

        public JointSuspension2D suspension
        {
            get { JointSuspension2D v; INTERNAL_get_suspension(out v); return v; }
            set { INTERNAL_set_suspension(ref value); }
        }
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public JointMotor2D motor { get { JointMotor2D v; INTERNAL_get_motor(out v); return v; } set { INTERNAL_set_motor(ref value); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_suspension(out JointSuspension2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_suspension(ref JointSuspension2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_motor(ref JointMotor2D value);

        public extern float jointTranslation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float jointSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_GetMotorTorque(WheelJoint2D self, float timeStep);
    }

    // Friction and bounciness shared by the 2D colliders that name it.
    public sealed class PhysicsMaterial2D : Object
    {
        public PhysicsMaterial2D() { Internal_Create(this, null); }
        public PhysicsMaterial2D(string name) { Internal_Create(this, name); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(PhysicsMaterial2D material, string name);

        public extern float bounciness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float friction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
