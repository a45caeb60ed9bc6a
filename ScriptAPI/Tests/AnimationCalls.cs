using System;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The curve bindings of script fields and the delivery of animation events, reached from the tests; bodies in
    // Runtime/Mono/Tests/AnimationCalls.cpp. A bound curve is kept natively under the number Bind
    // answers until Release.
    public static class AnimationCalls
    {
        // Binds the attribute (a dotted field path) of the behaviour, a curve of class 114 with the
        // behaviour's script on its own game object: through the animator's hash-keyed front end
        // or the legacy string-keyed one. -1 when it does not bind.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Bind(MonoBehaviour behaviour, string attribute, bool animator);

        // Binds the behaviour's enable flag through its registered binding (custom type 24): the
        // value-type code it answers (100001 bool), -1 when it does not bind.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BindEnabled(MonoBehaviour behaviour, out int curve);

        // The bound curve's kind (5 float, 6 bool; 0 unbound).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Kind(int curve);

        // Writes the value through the bound curve (false when nothing was written) and reads it
        // back through it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Write(int curve, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Read(int curve);

        // Remembers where the behaviour's managed instance lies now; whether it lies elsewhere
        // than when last remembered.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RememberInstanceAddress(MonoBehaviour behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool InstanceMoved(MonoBehaviour behaviour);

        // Forgets every bound curve.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Release();

        // Fires one animation event with these parameters at the target's game object, with a
        // firing state or none; what the dispatch answers (false: the game object is inactive).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FireEvent(Component target, string function, float floatParameter, int intParameter,
                                            string data, VorelEngine.Object reference, bool withState);

        // The same with an object reference given by instance ID (one that may not resolve).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool FireEventWithReferenceID(Component target, string function, int referenceID);

        // The address of the native record last fired.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr FiredRecord();

        // The record's firing state: 0 none, 1 the state FireEvent gave, 2 another.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FiringState();

        // Nanoseconds per round of firing one event (a float parameter) at every target, the best
        // of the runs; reference receives the same for invoking the method found by name on each
        // target's behaviour directly through an invocation with the same argument. Interleaved.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double TimeEventDispatch(Component[] targets, string function, int rounds, int runs,
                                                      out double reference);

        // Whether destroying objects immediately is refused now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ImmediateDestructionDisabled();

        // The state's fade: where its weight is heading and how fast (weight per second); whether it fades.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float FadeTarget(AnimationState state);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float FadeSpeed(AnimationState state);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsFading(AnimationState state);

        // The component's queued plays: how many, and the queue mode of the first (-1 none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueueLength(Animation animation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FirstQueueMode(Animation animation);

        // Which update list the component is in: 0 none, 1 the frame list, 2 the fixed-step list.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int UpdateList(Animation animation);

        // Script-made events whose records were released, and how many of those releases ran off
        // the main thread; the deferred-release drain, answering how many releases it ran.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ReleasedEventCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EventReleasesOffMainThread();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DrainReleases();

        // The native record of a script event (zero when it has none), and a managed event made
        // without its constructor (no record, not owning).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr EventRecord(AnimationEvent evt);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AnimationEvent EventWithoutConstructor();

        // The avatar builder's reading of the description, one line per human bone ("bone|human|
        // min|max|center|axis length|modified"), one per skeleton bone ("name|position|rotation|
        // scale|modified") and the seven set-up values; vectors as "x,y,z", floats in their shortest exact form.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string DescribeHumanDescription(ref HumanDescription description);

        // The object stored under the local ID in the serialized file at path (the animator test
        // assets), loaded through the persistent manager as a level load would; null when there is
        // none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern VorelEngine.Object LoadAnimatorAsset(string path, int localID);

        // What the animator holds natively for its look-at and target: "clamp,body,head,eyes" of the
        // evaluated human pose ("-" without one), then "|index,normalized time" of the target ("-"
        // without live records); null for a null animator.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string DescribeAnimatorGoals(Animator animator);

        // The frames the animator's recorder keeps (0 unbounded, -1 never started); -2 for null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RecorderFrameCapacity(Animator animator);
    }
}
