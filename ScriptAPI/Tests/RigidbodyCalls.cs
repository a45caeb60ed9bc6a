using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Test calls of the rigid body tests (bodies in Runtime/Mono/Tests/RigidbodyCalls.cpp).
    public static class RigidbodyCalls
    {
        // Runs the physics manager's fixed step count times; false without a manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FixedSteps(int count);

        // Moves the frame clock on by the seconds: the frame's delta time becomes them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AdvanceFrame(float seconds);

        // Queues a joint-break record for the component, as the kit's break report would.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueJointBreak(Object joint, float impulse);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendQueuedMessages();

        // Nanoseconds per round of delivering one enter record per object's body (side 0 only),
        // and of sending each object "OnCollisionEnter" with a null collision.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double DeliverContactRecordsNanoseconds(GameObject[] objects, int rounds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double SendNullCollisionsNanoseconds(GameObject[] objects, int rounds);

        // Simulates one fixed step and keeps its contact records undelivered; answers their count
        // (-1 without a physics scene). The records name the colliders as they are now: keep
        // them alive until the snapshot is cleared.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SnapshotContacts();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearContactSnapshot();

        // Nanoseconds per delivery of the kept records (each round delivers a fresh copy).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double DeliverSnapshotNanoseconds(int rounds);
    }
}
