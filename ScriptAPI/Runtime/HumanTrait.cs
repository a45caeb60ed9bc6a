using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The fixed human model: its 92 muscles and 54 bones, which bones an avatar must map, and the
    // muscles' default ranges.
    public class HumanTrait
    {
        public HumanTrait() { }

        public static extern int MuscleCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string[] MuscleName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int BoneCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string[] BoneName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The muscle of the bone's axis (0 x, 1 y, 2 z); -1 when it has none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int MuscleFromBone(int i, int dofIndex);

        // The bone a muscle moves; -1 outside the muscles.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BoneFromMuscle(int i);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool RequiredBone(int i);

        public static extern int RequiredBoneCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether the avatar's human has a collider on the bone; a null avatar raises.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasCollider(Avatar avatar, int i);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetMuscleDefaultMin(int i);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetMuscleDefaultMax(int i);
    }
}
