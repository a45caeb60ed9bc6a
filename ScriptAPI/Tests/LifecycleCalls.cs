using System;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls that build game objects and script components for the lifecycle tests; bodies
    // in Runtime/Mono/Tests/LifecycleCalls.cpp. Objects are named by instance ID.
    public static class LifecycleCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CreateGameObject(string name, bool active);

        // Adds a script component of the class through the component rules; 0 when refused
        // (LastError tells why).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int AddScript(int gameObject, string namespaceName, string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastError();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ComponentCount(int gameObject);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetActive(int gameObject, bool active);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetEnabled(int behaviour, bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsEnabled(int behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Exists(int instanceID);

        // The managed instance of a script component (null without one).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern object Instance(int behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FrameCount();

        // Sets the execution order on the script asset of the class (made when missing).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetExecutionOrder(string namespaceName, string className, int order);

        // A ScriptableObject-kind instance made without a game object and finished as after creation.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CreateScriptableInstance(string namespaceName, string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClassIDOf(string namespaceName, string className);

        // Counts the log entries whose message contains the text, since the last call.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartLogCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CapturedLogCount(string text, int mode);

        // The instance ID of the context object of the first captured entry containing the text
        // (0 without a context or without such an entry).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CapturedLogContext(string text);

        // Native coroutine records made and not yet freed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveCoroutineRecords();

        // Runs the deferred releases queued by finalizers (the player loop does it each frame).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DrainDeferredReleases();

        // A managed AsyncOperation over a native test operation that is done when the test says.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation CreateTestOperation(bool done);

        // Marks it done and runs its completion callback, as the main thread does for a finished load.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CompleteTestOperation(AsyncOperation operation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TestOperationRefCount(AsyncOperation operation);

        // Coroutine records touched on a thread other than the main thread (a debug count).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CoroutineTouchesOffMainThread();

        // Nanoseconds per raw runtime invoke of a parameterless method of the object, over count calls.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double RawInvokeNanoseconds(object target, string methodName, int count);

        // While on, the player loop's time rows are fake: each frame advances the game clock by
        // frameSeconds (from a whole second past the current time) and grants fixedStepsPerFrame
        // fixed steps. Off restores the time manager's rows.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseFakeTime(bool on, double frameSeconds, int fixedStepsPerFrame);

        // While on, the time manager's clock is scripted: Time.realtimeSinceStartup reads start
        // now and moves by secondsPerFrame at the start of every later frame (the frame clock
        // follows it). Off restores the system clock.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseFakeRealTime(bool on, double start, double secondsPerFrame);

        // Under the scripted clock: Time.realtimeSinceStartup reads the value from now on, then
        // moves by the step each frame as before.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetFakeRealTime(double seconds);

        // The engine class ID of a game object's component at an index (-1 out of range).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ComponentClassID(int gameObject, int index);

        // A new text asset holding the bytes, assigned with or without keep-as-is.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern TextAsset CreateTextAsset(byte[] bytes, bool keepAsIs);
    }
}
