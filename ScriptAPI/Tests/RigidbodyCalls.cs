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
    }
}
