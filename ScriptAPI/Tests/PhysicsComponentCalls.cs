using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Test calls of the joint, constant-force and cloth script tests (bodies in
    // Runtime/Mono/Tests/PhysicsComponentCalls.cpp).
    public static class PhysicsComponentCalls
    {
        // Runs count fixed steps in the player loop's order: the fixed behaviours (constant forces
        // among them), then the physics step. False without a physics or time manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FixedStepsWithBehaviours(int count);
    }
}
