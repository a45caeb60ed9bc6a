#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

void RegisterEngineInternalCalls();

bool g_SinglePrecisionForced = false;

namespace
{
struct RuntimeState
{
    std::vector<std::string> paths;
    MonoDomain* rootDomain = nullptr;
    bool socketSecurity = true;
    int verificationLevel = 0;
};

RuntimeState& Runtime()
{
    static RuntimeState state;
    return state;
}

struct AttachSlot
{
    ThreadId thread;
    MonoThread* runtimeThread;
    int count;
};

struct AttachTable
{
    Mutex mutex;
    AttachSlot slots[kScriptingAttachSlotCount] = {};
};

AttachTable& Attachments()
{
    static AttachTable table;
    return table;
}

struct DeferredRelease
{
    DeferredReleaseFunction release;
    void* pointer;
};

struct DeferredQueue
{
    std::mutex mutex;
    std::vector<DeferredRelease> entries;
    // Whether entries may hold releases; written under the lock, so that the drain of a frame with
    // nothing queued (most frames) takes no lock.
    std::atomic<bool> pending{false};
};

const char* const kNoDebuggerBacktrace = "no-gdb-backtrace";

DeferredQueue& Deferred()
{
    static DeferredQueue queue;
    return queue;
}

mono_bool PlatformAssemblyCallback(const char* imageName)
{
    return IsPlatformAssembly(imageName) ? 1 : 0;
}

// A native crash ends the process with the report of the crash handler installed before the
// runtime: the runtime keeps the handlers it finds (signal chaining), prints its own native
// backtrace but never forks a debugger to add one (a fork after heap corruption deadlocks in the
// allocator's fork handlers), then passes the signal on to the kept handler instead of aborting
// (crash chaining). Faults in managed code stay the runtime's (null references). The runtime
// reads its debug options when it starts; options the environment gave are kept.
void UseQuietNativeCrashes()
{
    const char* given = getenv("MONO_DEBUG");
    std::string debug = given ? given : "";
    if (debug.find(kNoDebuggerBacktrace) == std::string::npos)
        debug += (debug.empty() ? "" : ",") + std::string(kNoDebuggerBacktrace);
    setenv("MONO_DEBUG", debug.c_str(), 1);
    mono_set_signal_chaining(1);
    mono_set_crash_chaining(1);
}
}

bool InitializeScriptingRuntime(const std::vector<std::string>& paths, const std::string& configPath)
{
    RuntimeState& state = Runtime();
    for (size_t i = 0; i < paths.size(); ++i)
        PrintConsole("Mono path[%d] = '%s'\n", int(i), paths[i].c_str());
    PrintConsole("Mono config path = '%s'\n", configPath.c_str());

    // The calls of internal calls pay for the runtime's thread-state transitions only when threads
    // are suspended preemptively; the environment may choose another mode.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);

    // The class library comes from the installed runtime; the given folders are searched first.
    mono_set_dirs(nullptr, configPath.empty() ? nullptr : configPath.c_str());
    std::string searchPath;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (i)
            searchPath += ":";
        searchPath += paths[i];
    }
    mono_set_assemblies_path(searchPath.c_str());
    state.paths = paths;

    // Without the configuration, the class library's native shims (System.Native) are not mapped;
    // without debug support, traces of assemblies opened from memory carry no file and line.
    mono_config_parse(nullptr);
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    // Single-precision arithmetic stays in double precision, as the engine's math expects (a
    // test host may force single precision to show the difference).
    char optimize[] = "--optimize=-float32";
    char optimizeSingle[] = "--optimize=float32";
    char* options[] = {g_SinglePrecisionForced ? optimizeSingle : optimize};
    mono_jit_parse_options(1, options);
    UseQuietNativeCrashes();

    state.rootDomain = mono_jit_init_version("Vorel Root Domain", "v4.0.30319");
    if (!state.rootDomain)
        return false;
    mono_thread_set_main(mono_thread_current());
    ReadScriptingStringLayout();
    mono_security_set_core_clr_platform_callback(&PlatformAssemblyCallback);

    RegisterEngineInternalCalls();
    // The optional modules' internal calls follow the engine's own table.
    ModuleHooks::RunInternalCallRegistrations();
    return true;
}

void CleanupScriptingRuntime()
{
    RuntimeState& state = Runtime();
    SetLogPreprocessHook(nullptr);
    DrainDeferredReleases();
    if (state.rootDomain)
        mono_jit_cleanup(state.rootDomain);
    state.rootDomain = nullptr;
    DrainDeferredReleases();
    state.paths.clear();
}

void ForceScriptingSinglePrecisionForTests() { g_SinglePrecisionForced = true; }

bool IsScriptingRuntimeStarted() { return Runtime().rootDomain != nullptr; }
MonoDomain* GetScriptingRootDomain() { return Runtime().rootDomain; }
const std::vector<std::string>& GetScriptingRuntimePaths() { return Runtime().paths; }

bool IsPlatformAssembly(const char* imageName)
{
    std::string name = imageName ? imageName : "";
    for (char& c : name)
        if (c == '\\')
            c = '/';
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    for (const std::string& path : Runtime().paths)
    {
        if (path == folder)
        {
            PrintConsole("Platform assembly: %s (this message is harmless)\n", imageName);
            return true;
        }
    }
    PrintConsole("Non platform assembly: %s (this message is harmless)\n", imageName);
    return false;
}

bool IsThreadAttachedToScriptingRuntime()
{
    return Runtime().rootDomain && mono_domain_get() != nullptr;
}

bool CheckThreadAttachedToScriptingRuntime()
{
    if (IsThreadAttachedToScriptingRuntime())
        return true;
    WriteLogEntry("Thread is not attached to scripting runtime", 0, "", __LINE__,
                  kLogModeError | kLogModeNoStackTrace, 0, 0);
    return false;
}

void* AttachThreadToRuntimeSlot(MonoDomain* domain)
{
    CheckNotInsideRawInternalCall("thread attachment");
    AttachTable& table = Attachments();
    ScopedLock<Mutex> lock(table.mutex);
    ThreadId self = Thread::GetCurrentThreadID();
    for (AttachSlot& slot : table.slots)
    {
        if (slot.count > 0 && pthread_equal(slot.thread, self))
        {
            ++slot.count;
            return reinterpret_cast<void*>(self);
        }
    }
    // A thread the runtime already knows (a managed thread, or one attached outside this table)
    // is usable as it is and takes no slot: detaching it afterwards would pull it out from under
    // the runtime that owns it.
    if (mono_domain_get())
        return reinterpret_cast<void*>(self);
    for (AttachSlot& slot : table.slots)
    {
        if (slot.count == 0)
        {
            slot.thread = self;
            slot.runtimeThread = mono_thread_attach(domain);
            slot.count = 1;
            return reinterpret_cast<void*>(self);
        }
    }
    return nullptr;
}

bool ScriptingThreadDetachIfAttached()
{
    AttachTable& table = Attachments();
    ScopedLock<Mutex> lock(table.mutex);
    ThreadId self = Thread::GetCurrentThreadID();
    for (AttachSlot& slot : table.slots)
    {
        if (slot.count > 0 && pthread_equal(slot.thread, self))
        {
            if (--slot.count == 0)
            {
                mono_thread_detach(slot.runtimeThread);
                slot = AttachSlot{};
            }
            return true;
        }
    }
    return false;
}

void* ScriptingThreadAttachIfNeeded(MonoDomain* domain)
{
    if (Thread::CurrentThreadIsMainThread())
        return nullptr;
    return AttachThreadToRuntimeSlot(domain);
}

void GetScriptingAttachCounts(int (&counts)[kScriptingAttachSlotCount])
{
    AttachTable& table = Attachments();
    ScopedLock<Mutex> lock(table.mutex);
    for (int i = 0; i < kScriptingAttachSlotCount; ++i)
        counts[i] = table.slots[i].count;
}

void PushDeferredRelease(DeferredReleaseFunction release, void* pointer)
{
    if (!release)
        return;
    DeferredQueue& queue = Deferred();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.entries.push_back(DeferredRelease{release, pointer});
    queue.pending.store(true, std::memory_order_release);
}

int DrainDeferredReleases()
{
    DeferredQueue& queue = Deferred();
    int done = 0;
    for (;;)
    {
        // A release may queue further releases: take the batch, run it unlocked, repeat.
        if (!queue.pending.load(std::memory_order_acquire))
            return done;
        std::vector<DeferredRelease> batch;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            batch.swap(queue.entries);
            queue.pending.store(false, std::memory_order_relaxed);
        }
        if (batch.empty())
            return done;
        for (const DeferredRelease& entry : batch)
            entry.release(entry.pointer);
        done += int(batch.size());
    }
}

void SetSocketSecurityEnabled(bool enabled) { Runtime().socketSecurity = enabled; }
bool GetSocketSecurityEnabled() { return Runtime().socketSecurity; }
void SetVerificationLevel(int level) { Runtime().verificationLevel = level; }
int GetVerificationLevel() { return Runtime().verificationLevel; }
