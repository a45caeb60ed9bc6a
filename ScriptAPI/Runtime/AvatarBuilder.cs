using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Builds avatars from a live hierarchy. A human build that fails logs why and answers an
    // avatar that is not valid.
    public class AvatarBuilder
    {
        public AvatarBuilder() { }

        public static Avatar BuildHumanAvatar(GameObject go, HumanDescription monoHumanDescription)
        {
            return INTERNAL_CALL_BuildHumanAvatar(go, ref monoHumanDescription);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Avatar INTERNAL_CALL_BuildHumanAvatar(GameObject go, ref HumanDescription monoHumanDescription);

        // The whole hierarchy under go; the transform named rootMotionTransformName (may be "")
        // carries the root motion.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Avatar BuildGenericAvatar(GameObject go, string rootMotionTransformName);
    }
}
