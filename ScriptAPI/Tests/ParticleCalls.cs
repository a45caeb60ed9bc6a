using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls for the particle system tests; bodies in Runtime/Mono/Tests/ParticleCalls.cpp.
    public static class ParticleCalls
    {
        // Starts a particle frame of 0.02 s (the jobs run on the workers until the next wait).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginFrame();

        // Ends the frame and gives the clocks back to the time manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndFrame();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool JobsInFlight();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ClosedFormSpoiled(ParticleSystem system);

        // A new game object with an ellipsoid emitter, an animator and a legacy renderer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject MakeLegacyEffect();
    }
}
