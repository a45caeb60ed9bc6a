using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // The audio tests' native helpers; bodies in Runtime/Mono/Tests/AudioCalls.cpp.
    public static class AudioCalls
    {
        // One mixing block of the kit's defaults (1024 frames at 48 kHz), in seconds.
        public const double BlockSeconds = 1024.0 / 48000.0;

        // Starts (or restarts) the audio kit: on the file writer into the path, or with null on
        // the output the machine has (a kit thread mixes).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool StartKit(string outputPath);

        // Closes the kit (the output file is complete) and forgets the manager the call made.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopKit();

        // A new clip without sound; its callbacks are set before InitScriptClip.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AudioClip NewClip();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool InitScriptClip(AudioClip clip, string name, int lengthSamples, int channels, int frequency,
                                                 bool stream);

        // Plays the clip 2D on a channel of its own; false without one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Play(AudioClip clip);

        // Runs the manager's per-frame update n times, one mixing block of the file writer each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Update(int times);

        // Moves the clip's playing channel to a frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetPosition(AudioClip clip, int frame);

        // One PCM read of the clip as the kit makes it (length in bytes), returning the first float.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float ReadBlock(AudioClip clip, int bytes);

        // The log entries the last ReadBlock made.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastReadLogCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyClip(AudioClip clip);

        // A game object at the origin with an audio source of the clip (or none), play on awake off.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject NewSourceObject(string name, AudioClip clip);

        // Plays the game object's source; false when it has no main channel after.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool PlaySource(GameObject gameObject);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsSourcePlaying(GameObject gameObject);

        // The behaviour's script filter unit: whether it exists and whether it is bypassed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasFilterUnit(MonoBehaviour behaviour);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsFilterBypassed(MonoBehaviour behaviour);

        // Releases the behaviour's script filter unit from this thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseFilterUnit(MonoBehaviour behaviour);

        // The manager's kit restart.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReloadKit();

        // Starts counting the script log's entries containing the text (any thread); the count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginLogCount(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EndLogCount();

        // Records the manager's kit calls, one "name(arguments)" line each, until EndKitCalls.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginKitCalls();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string EndKitCalls();

        // Records the engine log (message and context object) until EndLog: "message|instance ID" lines.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginLog();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string EndLog();

        // Silent test record drivers of these names; grants the microphone right.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetRecordDrivers(string[] names);

        // Calls the registered body of the object's boolean setter with a whole register (1), or
        // answers -1 where the compiler makes that call undefined, 0 without such a setter.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CallBooleanSetter(string setter, VorelEngine.Object self, int registerValue);
        // The script clip's reads (1,024 stereo frames each) on a new native thread, as the kit's
        // mixer makes them: attach, InvokePCMReaderCallback_Internal, copy, detach; false without a sound.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool RunKitThreadReads(AudioClip clip, int blocks);

        // AudioReaderBenchmark.Loop over one array of that size on a new native thread attached once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool RunKitThreadLoop(int blocks);

        // The benchmark references: regular calls of the source accessors' signatures, empty bodies.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptySetFloat(AudioSource self, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool EmptyGetBool(AudioSource self);
    }
}
