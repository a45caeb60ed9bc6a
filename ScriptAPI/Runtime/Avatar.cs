using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // An avatar: the skeleton an animator drives, human (with muscles and limits) or generic. Made
    // by the content builder or by AvatarBuilder.
    public sealed class Avatar : Object
    {
        public Avatar() { }

        public extern bool isValid
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isHuman
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The muscle's range in degrees.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetMuscleMinMax(int muscleId, float min, float max);

        // One of the human set-up values (the twists, stretches and feet spacing, by index).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParameter(int parameterId, float value);

        // Per human bone (HumanBodyBones as an int): the bone's axis length, the rotations before
        // and after its muscle frame and the signs of its limits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetAxisLength(int humanId);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Quaternion GetPreRotation(int humanId);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Quaternion GetPostRotation(int humanId);

        public Quaternion GetZYPostQ(int humanId, Quaternion parentQ, Quaternion q)
        {
            return INTERNAL_CALL_GetZYPostQ(this, humanId, ref parentQ, ref q);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Quaternion INTERNAL_CALL_GetZYPostQ(Avatar self, int humanId, ref Quaternion parentQ, ref Quaternion q);

        public Vector3 GetZYRoll(int humanId, Vector3 uvw) { return INTERNAL_CALL_GetZYRoll(this, humanId, ref uvw); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_GetZYRoll(Avatar self, int humanId, ref Vector3 uvw);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector3 GetLimitSign(int humanId);
    }
}
