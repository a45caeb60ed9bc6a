using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Test calls of the joint, constant-force and cloth script tests (bodies in
    // Runtime/Mono/Tests/PhysicsComponentCalls.cpp).
    public static class PhysicsComponentCalls
    {
        // Runs count fixed steps in the player loop's order: the fixed behaviours (constant forces
        // and cloths among them), then the physics step. False without a physics or time manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FixedStepsWithBehaviours(int count);

        // The particles the kit cloth holds by attachments; -1 without a kit cloth.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int AttachedParticles(InteractiveCloth cloth);

        // Restarts the cloths' random generator, so that two runs draw the same numbers.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetClothRandom();

        // Runs count frames of a skinned cloth at the current frame time, its renderer's mesh as
        // the skinned vertices, each frame stepping its cloth scene by 1/60 s; answers the fade
        // value after each frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] StepSkinnedCloth(SkinnedCloth cloth, int count);
    }
}
