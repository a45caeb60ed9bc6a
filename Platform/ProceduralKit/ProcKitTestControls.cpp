#include "Platform/ProceduralKit/ProcKitTestControls.h"

#include <atomic>
#include <map>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"

namespace
{
struct Controls
{
    Mutex mutex;
    std::map<std::string, ProcKitFailMode> failures;
    std::map<std::string, uint32_t> failAt; // calls still to pass before one fails
    std::map<std::string, uint32_t> counts;
    bool renameAtPush = false;
    std::string latchCall;
    Semaphore held;     // signalled when a call waits at the latch
    Semaphore released; // signalled to let it go
};

Controls& GetControls()
{
    static Controls* controls = new Controls;
    return *controls;
}

// Lets calls skip the mutex entirely while no test has touched the controls.
std::atomic<bool> g_Active{false};
} // namespace

void ProcKitTestControlsReset()
{
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    c.failures.clear();
    c.failAt.clear();
    c.counts.clear();
    c.renameAtPush = false;
    c.latchCall.clear();
    g_Active = true;
}

void ProcKitTestControlsFail(const char* call, ProcKitFailMode mode)
{
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    c.failures[call] = mode;
    g_Active = true;
}

void ProcKitTestControlsFailAt(const char* call, uint32_t passing)
{
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    c.failAt[call] = passing;
    g_Active = true;
}

void ProcKitTestControlsRenameAtNextPush()
{
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    c.renameAtPush = true;
    g_Active = true;
}

uint32_t ProcKitTestControlsCallCount(const char* call)
{
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    auto it = c.counts.find(call);
    return it == c.counts.end() ? 0 : it->second;
}

void ProcKitTestControlsArmLatch(const char* call)
{
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    c.latchCall = call;
    g_Active = true;
}

void ProcKitTestControlsWaitUntilHeld()
{
    GetControls().held.WaitForSignal();
}

void ProcKitTestControlsReleaseLatch()
{
    GetControls().released.Signal();
}

bool ProcKitTestControlsEnter(const char* call)
{
    if (!g_Active)
        return false;
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    ++c.counts[call];
    auto at = c.failAt.find(call);
    if (at != c.failAt.end())
    {
        if (at->second == 0)
        {
            c.failAt.erase(at);
            return true;
        }
        --at->second;
    }
    auto it = c.failures.find(call);
    if (it == c.failures.end() || it->second == ProcKitFailMode::Never)
        return false;
    if (it->second == ProcKitFailMode::Once)
        it->second = ProcKitFailMode::Never;
    return true;
}

bool ProcKitTestControlsTakeRenameAtPush()
{
    if (!g_Active)
        return false;
    Controls& c = GetControls();
    ScopedLock<Mutex> lock(c.mutex);
    bool rename = c.renameAtPush;
    c.renameAtPush = false;
    return rename;
}

void ProcKitTestControlsLatch(const char* call)
{
    if (!g_Active)
        return;
    Controls& c = GetControls();
    {
        ScopedLock<Mutex> lock(c.mutex);
        if (c.latchCall != call)
            return;
        c.latchCall.clear();
    }
    c.held.Signal();
    c.released.WaitForSignal();
}
