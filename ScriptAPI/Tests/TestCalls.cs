using System;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Internal calls whose bodies live in the native test host (Runtime/Mono/Tests/TestCalls.cpp).
    public static class TestCalls
    {
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RawAdd(int a, int b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RegularAdd(int a, int b);

        // A regular call given an object it does not look at: the floor of the regular accessors.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RegularEmpty(object handle);

        // The benchmark pair of the converter: the same handle argument, unused and converted.
        // Nanoseconds per ScriptingTypeRegistry::GetType of a cached name, over count lookups.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double TypeRegistryHitNanoseconds(int count);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RawEmpty(VorelEngine.Object handle);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RawConvertTransform(VorelEngine.Object handle);

        // Runs the native function `function` (void()) inside a raw call: the raw-call guard's
        // death tests reach each guarded function through it.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RawRunNative(IntPtr function);

        // The byte count of the string argument as the body reads it (ICallString).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StdStringLength(string text);

        // The byte count of the engine string ICallStringToStdString makes of the argument.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StdStringCopyLength(string text);

        // Raises entry `kind` of the native raise table with a message of `length` bytes ('x').
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Raise(int kind, int length);

        // Raises while holding an engine string and a lock guard; counts the destructors run.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseHoldingLock();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DestructorCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool LockIsFree();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ThrowNative();

        // Console lines from StartConsoleCapture on are kept (not printed) until StopConsoleCapture
        // answers them as one text and puts the previous console output back.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartConsoleCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StopConsoleCapture();

        // Steps the frame clock by `seconds` before every frame RunPlayerLoopFrames runs, so each
        // frame lasts exactly that long; 0 gives the frames real time again (the clock continuous).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetFrameStep(double seconds);

        // Runs `count` frames of the player loop; answers how many frames the frame counter advanced.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RunPlayerLoopFrames(int count);
    }
}

namespace VorelTests
{
    // Script code that throws, for the exception reports of the native tests.
    public static class Throwers
    {
        public static void ThrowInvalidOperation()
        {
            throw new InvalidOperationException("thrown by a script");
        }

        private class BadMessage : Exception
        {
            public override string Message { get { throw new NotSupportedException("no message"); } }
        }

        public static void ThrowWithBadMessage()
        {
            throw new BadMessage();
        }
    }
}

namespace VorelTests
{
    // A record holding a reference-sized field: its layout differs from a 32-bit one.
    public struct TestRecord
    {
        public int count;
        public IntPtr pointer;
        public float weight;
    }

    public static class RecordCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern TestRecord Doubled(TestRecord record);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Increment(ref TestRecord record);
    }
}

namespace VorelTests
{
    // A class field inside a value type, for the field-object conversions.
    public class Payload
    {
        public int value;
        public Payload() { value = 42; }
    }

    public struct PayloadHolder
    {
        public int tag;
        public Payload payload;
    }

    public class OnlyParameterConstructor
    {
        public static int runs;
        public OnlyParameterConstructor(int value) { runs += value; }
    }
}

namespace VorelTests
{
    // A small managed object standing for a native record; its first field holds the record's address.
    public class TrackedRecord
    {
        public IntPtr record;
    }
}

namespace VorelTests
{
    // Where the raw attribute stands decides the registration of property accessors; RaiseRaw
    // raises from a raw call (bodies in Runtime/Mono/Tests/TestCalls.cpp).
    public static class RegistrationCalls
    {
        [RawInternalCall]
        public static extern int OnProperty
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int OnGetter
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int OnNeither
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseRaw(string message);
    }
}
