using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The four limb goals of the humanoid IK.
    public enum AvatarIKGoal
    {
        LeftFoot = 0,
        RightFoot = 1,
        LeftHand = 2,
        RightHand = 3
    }

    // What target matching moves onto its target: the root, the body or one of the four goals.
    public enum AvatarTarget
    {
        Root = 0,
        Body = 1,
        LeftFoot = 2,
        RightFoot = 3,
        LeftHand = 4,
        RightHand = 5
    }

    // The human bones: body 0-23, left fingers 24-38, right fingers 39-53.
    public enum HumanBodyBones
    {
        Hips = 0,
        LeftUpperLeg = 1,
        RightUpperLeg = 2,
        LeftLowerLeg = 3,
        RightLowerLeg = 4,
        LeftFoot = 5,
        RightFoot = 6,
        Spine = 7,
        Chest = 8,
        Neck = 9,
        Head = 10,
        LeftShoulder = 11,
        RightShoulder = 12,
        LeftUpperArm = 13,
        RightUpperArm = 14,
        LeftLowerArm = 15,
        RightLowerArm = 16,
        LeftHand = 17,
        RightHand = 18,
        LeftToes = 19,
        RightToes = 20,
        LeftEye = 21,
        RightEye = 22,
        Jaw = 23,
        LeftThumbProximal = 24,
        LeftThumbIntermediate = 25,
        LeftThumbDistal = 26,
        LeftIndexProximal = 27,
        LeftIndexIntermediate = 28,
        LeftIndexDistal = 29,
        LeftMiddleProximal = 30,
        LeftMiddleIntermediate = 31,
        LeftMiddleDistal = 32,
        LeftRingProximal = 33,
        LeftRingIntermediate = 34,
        LeftRingDistal = 35,
        LeftLittleProximal = 36,
        LeftLittleIntermediate = 37,
        LeftLittleDistal = 38,
        RightThumbProximal = 39,
        RightThumbIntermediate = 40,
        RightThumbDistal = 41,
        RightIndexProximal = 42,
        RightIndexIntermediate = 43,
        RightIndexDistal = 44,
        RightMiddleProximal = 45,
        RightMiddleIntermediate = 46,
        RightMiddleDistal = 47,
        RightRingProximal = 48,
        RightRingIntermediate = 49,
        RightRingDistal = 50,
        RightLittleProximal = 51,
        RightLittleIntermediate = 52,
        RightLittleDistal = 53,
        LastBone = 54
    }

    // Whether an animator animates while none of its renderers is visible.
    public enum AnimatorCullingMode
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1
    }

    // Which step advances an animator: the frame, the fixed physics step, or the frame on
    // unscaled time.
    public enum AnimatorUpdateMode
    {
        Normal = 0,
        AnimatePhysics = 1,
        UnscaledTime = 2
    }

    // A clip an animator layer plays and its weight in the layer's blend.
    public struct AnimationInfo
    {
#pragma warning disable 649
        private int m_ClipInstanceID;
        private float m_Weight;
#pragma warning restore 649

        public AnimationClip clip { get { return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : null; } }
        public float weight { get { return m_Weight; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AnimationClip ClipInstanceToScriptingObject(int instanceID);
    }

    // The state a layer is in (or heading to): its name hash, its path hash, where it is in its
    // clip, the clip's length, the tag hash and whether it loops.
    public struct AnimatorStateInfo
    {
#pragma warning disable 649
        private int m_Name;
        private int m_Path;
        private float m_NormalizedTime;
        private float m_Length;
        private int m_Tag;
        private int m_Loop;
#pragma warning restore 649

        public bool IsName(string name)
        {
            int hash = Animator.StringToHash(name);
            return hash == m_Name || hash == m_Path;
        }

        public int nameHash { get { return m_Path; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public float length { get { return m_Length; } }
        public int tagHash { get { return m_Tag; } }
        public bool IsTag(string tag) { return Animator.StringToHash(tag) == m_Tag; }
        public bool loop { get { return m_Loop != 0; } }
    }

    // The transition a layer is in: its name hash, its user-name hash and how far it has run.
    public struct AnimatorTransitionInfo
    {
#pragma warning disable 649
        private int m_Name;
        private int m_UserName;
        private float m_NormalizedTime;
#pragma warning restore 649

        public bool IsName(string name) { return Animator.StringToHash(name) == m_Name; }
        public bool IsUserName(string name) { return Animator.StringToHash(name) == m_UserName; }
        public int nameHash { get { return m_Name; } }
        public int userNameHash { get { return m_UserName; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
    }

    // How strongly target matching pulls the position (per axis) and the rotation.
    public struct MatchTargetWeightMask
    {
        private Vector3 m_PositionXYZWeight;
        private float m_RotationWeight;

        public MatchTargetWeightMask(Vector3 positionXYZWeight, float rotationWeight)
        {
            m_PositionXYZWeight = positionXYZWeight;
            m_RotationWeight = rotationWeight;
        }

        public Vector3 positionXYZWeight { get { return m_PositionXYZWeight; } set { m_PositionXYZWeight = value; } }
        public float rotationWeight { get { return m_RotationWeight; } set { m_RotationWeight = value; } }
    }

    // The reference pose of the transform of that name, for the avatar builder.
    public struct SkeletonBone
    {
        public string name;
        public Vector3 position;
        public Quaternion rotation;
        public Vector3 scale;
        public int transformModified;

        // Kept for older scripts: they store nothing and read as zero or the identity.
        public Vector3 positionOffset { get { return Vector3.zero; } set { } }
        public Vector3 scaleOffset { get { return Vector3.zero; } set { } }
        public Quaternion rotationOffset { get { return Quaternion.identity; } set { } }
        public Quaternion parentRotation { get { return Quaternion.identity; } set { } }
    }

    // The limits of a human bone's muscles in degrees; the defaults of the human body unless
    // useDefaultValues is false.
    public struct HumanLimit
    {
        private Vector3 m_Min;
        private Vector3 m_Max;
        private Vector3 m_Center;
        private float m_AxisLength;
        private int m_UseDefaultValues;

        public bool useDefaultValues { get { return m_UseDefaultValues != 0; } set { m_UseDefaultValues = value ? 1 : 0; } }
        public Vector3 min { get { return m_Min; } set { m_Min = value; } }
        public Vector3 max { get { return m_Max; } set { m_Max = value; } }
        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public float axisLength { get { return m_AxisLength; } set { m_AxisLength = value; } }
    }

    // Maps a transform (boneName) onto one of the human bones (humanName, as HumanTrait.BoneName).
    public struct HumanBone
    {
        private string m_BoneName;
        private string m_HumanName;
        public HumanLimit limit;

        public string boneName { get { return m_BoneName; } set { m_BoneName = value; } }
        public string humanName { get { return m_HumanName; } set { m_HumanName = value; } }
    }

    // What the avatar builder needs for a human avatar: the bone mapping, the reference pose and
    // the twist, stretch and feet-spacing settings.
    public struct HumanDescription
    {
        public HumanBone[] human;
        public SkeletonBone[] skeleton;
        internal float m_ArmTwist;
        internal float m_ForeArmTwist;
        internal float m_UpperLegTwist;
        internal float m_LegTwist;
        internal float m_ArmStretch;
        internal float m_LegStretch;
        internal float m_FeetSpacing;

        public float armTwist { get { return m_ArmTwist; } set { m_ArmTwist = value; } }
        public float foreArmTwist { get { return m_ForeArmTwist; } set { m_ForeArmTwist = value; } }
        public float upperLegTwist { get { return m_UpperLegTwist; } set { m_UpperLegTwist = value; } }
        public float legTwist { get { return m_LegTwist; } set { m_LegTwist = value; } }
        public float armStretch { get { return m_ArmStretch; } set { m_ArmStretch = value; } }
        public float legStretch { get { return m_LegStretch; } set { m_LegStretch = value; } }
        public float feetSpacing { get { return m_FeetSpacing; } set { m_FeetSpacing = value; } }
    }
}
