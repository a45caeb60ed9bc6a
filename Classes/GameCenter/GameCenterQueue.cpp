#include "Classes/GameCenter/GameCenterQueue.h"

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <deque>

namespace
{
struct QueueEntry
{
    const char* method;
    int argument;
};

struct CallbackQueue
{
    Mutex mutex; // recursive
    std::deque<QueueEntry> entries;
};

CallbackQueue& Queue()
{
    static CallbackQueue queue;
    return queue;
}

std::atomic<GameCenterCallbackInvoker> gInvoker(nullptr);

void Append(const char* method, int argument)
{
    CallbackQueue& q = Queue();
    q.mutex.Lock();
    q.entries.push_back(QueueEntry{method, argument});
    q.mutex.Unlock();
}
}

void SetGameCenterCallbackInvoker(GameCenterCallbackInvoker invoker)
{
    gInvoker.store(invoker);
}

void QueueGameCenterCallback(const char* method, int argument)
{
    Append(method, argument);
}

void QueueGameCenterCallbackNoArg(const char* method)
{
    Append(method, kGameCenterNoArgument);
}

void ProcessGameCenterCallbacks()
{
    CallbackQueue& q = Queue();
    q.mutex.Lock();
    if (!q.entries.empty())
    {
        const QueueEntry entry = q.entries.front();
        if (entry.method)
        {
            if (GameCenterCallbackInvoker invoker = gInvoker.load())
                invoker(entry.method, entry.argument);
        }
        // The front is removed after the call: entries the call queued went to the back.
        q.entries.pop_front();
    }
    q.mutex.Unlock();
}

size_t GetGameCenterCallbackQueueLength()
{
    CallbackQueue& q = Queue();
    q.mutex.Lock();
    const size_t n = q.entries.size();
    q.mutex.Unlock();
    return n;
}
