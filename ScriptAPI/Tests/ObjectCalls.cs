using System;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls for the object-lifetime, search, resource and heap-walk tests; bodies in
    // Runtime/Mono/Tests/ObjectCalls.cpp.
    public static class ObjectCalls
    {
        // The time manager reads a virtual clock that only AdvanceClock moves.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseFakeClock(bool on);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AdvanceClock(double seconds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetWorldPlaying(bool playing);

        // The unused-asset collection; the number of objects deleted.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int UnloadUnusedAssets();

        // In memory, without loading.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsLoaded(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string NameOf(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetHideFlags(VorelEngine.Object target, int flags);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetPersistent(VorelEngine.Object target, bool persistent);

        // A delayed call for the object made by other engine code (due in 1000 seconds).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ScheduleForeignCall(VorelEngine.Object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasForeignCall(VorelEngine.Object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelForeignCall(VorelEngine.Object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PendingDelayedCalls();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SearchBufferOnStack(int count);

        // A heap walk with the filter (null: every object): the statics pass when asked, then one
        // pass per root. Answers every reported object in report order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern object[] Walk(Type filter, bool statics, object[] roots);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastWalkMaxBatch();

        // Objects reported by one pass of the last walk (-1 past the last pass).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastWalkPassCount(int pass);

        // The layer and tag names: only the built-in ones again, or none at all.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetLayerNames(bool builtIn);

        // Names a layer that has no name yet.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void NameLayer(int layer, string name);
    }
}
