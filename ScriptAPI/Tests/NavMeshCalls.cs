using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The navigation tests' native helpers; bodies in Runtime/Mono/Tests/NavMeshCalls.cpp.
    public static class NavMeshCalls
    {
        // Makes the world play a scene whose navigation settings name a nav mesh over the floors:
        // "open" is one 16 m tile of 4 x 4 quads at height 0 (the quad at x, z in [12, 16] of area
        // 3), "gap" two floors x in [0, 6] and [8, 14], z in [0, 8], joined by nothing. The frame
        // rate is fixed at 60. False for an unknown name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool LoadScene(string floors);

        // Drops the scene and its mesh and restores the world's playing state and frame rate.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnloadScene();

        // Runs the navigation frame count times, one sixtieth of a second each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Frames(int count);

        // Marks the loaded mesh changed (as adding a link does), so earlier paths are out of date.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AdvanceMeshChange();

        // Carries out the releases finalisers queued for the main thread; answers their number.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DrainReleases();

        // Native path records made by NavMeshPath constructors and not yet released.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LivePathCount();

        // Path records released on a thread other than the main thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PathReleasesOffMainThread();

        // A zero hit record except for its hit word.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern NavMeshHit MakeHit(int hitWord);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int HitWord(ref NavMeshHit hit);

        // Keeps the agents' native components for BenchAgentFrames (null forgets them); false when one
        // of them has no crowd slot.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetBenchAgents(NavMeshAgent[] agents);

        // frames times: every kept agent's destination set (a on even frames, b on odd ones) and its
        // remaining distance read, natively.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float BenchAgentFrames(int frames, ref Vector3 a, ref Vector3 b);

        // A zero link record except for its valid and activated words and the owner's instance ID.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern OffMeshLinkData MakeLinkData(int valid, int activated, int instanceID);
    }
}
