#include "Runtime/Objects/DelayedCallManager.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <cmath>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)
VOREL_IMPLEMENT_CLASS(DelayedCallManager, nullptr, nullptr, nullptr)

namespace
{
FrameClock s_Clock = {nullptr, nullptr};

double CurrentTime() { return s_Clock.getCurrentTime ? s_Clock.getCurrentTime() : 0.0; }
int FrameCount() { return s_Clock.getFrameCount ? s_Clock.getFrameCount() : 0; }

const size_t kPoolChunkSize = 32768;

void DestroyObjectDelayedCallback(Object* object, void*) { DestroyObjectImmediate(object, false); }
}

void SetDelayedCallClock(const FrameClock* clock) { s_Clock = clock ? *clock : FrameClock{nullptr, nullptr}; }

// The pool is created with the manager so that the container can take its allocator from it.
DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Pool(new MemoryPool(false, "mempoolalloc", TreeNodeBlockSize<Callback>(), kPoolChunkSize, kMemPoolAlloc)),
      m_Callbacks(std::less<Callback>(), PoolAllocator<Callback>(*m_Pool)), m_NextIterator(m_Callbacks.end()),
      m_LastInserted(m_Callbacks.end()), m_TimeStamp(0)
{
}

DelayedCallManager::~DelayedCallManager() { ClearAll(); }

void DelayedCallManager::RunCleanup(const Callback& callback)
{
    if (callback.cleanup && callback.userData)
        callback.cleanup(callback.userData);
}

void DelayedCallManager::Erase(Container::iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    if (it == m_LastInserted)
        m_LastInserted = m_Callbacks.end();
    m_Callbacks.erase(it);
}

DelayedCallManager::Container::iterator DelayedCallManager::Insert(const Callback& record)
{
    // The position right after the last insertion is the one after every equal due time when the
    // last one is due no later and the call after it later than this one.
    // The end (tried against the last call at once) when the last insertion is the last call:
    // stepping past the last node would climb the whole tree.
    Container::iterator hint = m_Callbacks.end();
    if (m_LastInserted != m_Callbacks.end() && m_LastInserted != std::prev(m_Callbacks.end()) &&
        !(record < *m_LastInserted))
    {
        Container::iterator after = std::next(m_LastInserted);
        if (record < *after)
            hint = after;
    }
    m_LastInserted = m_Callbacks.insert(hint, record);
    return m_LastInserted;
}

void DelayedCallManager::CallDelayed(DelayedCall callback, int objectInstanceID, float delay, void* userData,
                                     float repeatRate, CleanupUserData cleanup, int mode)
{
    if (!std::isfinite(delay) || !std::isfinite(repeatRate) || repeatRate < 0.0f)
    {
        VOREL_ERROR_OBJECT(FormatString("A delayed call needs a finite delay and a repeat rate of 0 or more "
                                        "(delay %f, repeat rate %f); the call is ignored.",
                                        delay, repeatRate),
                           objectInstanceID);
        if (cleanup && userData)
            cleanup(userData);
        return;
    }
    Callback record;
    const double offset = delay == 0.0f ? -1.0 : double(delay);
    record.time = float(CurrentTime() + offset);
    record.frame = (mode & kWaitForNextFrame) ? FrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = callback;
    record.cleanup = cleanup;
    record.objectInstanceID = objectInstanceID;
    record.mode = mode;
    record.timeStamp = m_TimeStamp;
    record.lastRun = m_TimeStamp - 1;
    Insert(record);
}

void DelayedCallManager::CancelCallDelayed(int objectInstanceID, DelayedCall callback, ShouldCancelCall predicate,
                                           void* matchData)
{
    for (Container::iterator it = m_Callbacks.begin(); it != m_Callbacks.end();)
    {
        Container::iterator current = it++;
        if (current->objectInstanceID != objectInstanceID || current->call != callback)
            continue;
        if (predicate && !predicate(current->userData, matchData))
            continue;
        const Callback removed = *current;
        Erase(current);
        RunCleanup(removed);
        // A clean-up may cancel further calls: restart from the saved position only if it moved.
        it = m_Callbacks.begin();
    }
}

void DelayedCallManager::CancelCallDelayedEither(int objectInstanceID, DelayedCall callbackA, DelayedCall callbackB)
{
    for (Container::iterator it = m_Callbacks.begin(); it != m_Callbacks.end();)
    {
        Container::iterator current = it++;
        if (current->objectInstanceID != objectInstanceID || (current->call != callbackA && current->call != callbackB))
            continue;
        const Callback removed = *current;
        Erase(current);
        RunCleanup(removed);
        it = m_Callbacks.begin();
    }
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCall callback, ShouldCancelCall predicate,
                                        void* matchData) const
{
    for (const Callback& record : m_Callbacks)
        if (record.objectInstanceID == objectInstanceID && record.call == callback &&
            (!predicate || predicate(record.userData, matchData)))
            return true;
    return false;
}

void DelayedCallManager::Update(int passMask)
{
    const float now = float(CurrentTime());
    const int frame = FrameCount();
    const int pass = ++m_TimeStamp;

    Container::iterator it = m_Callbacks.begin();
    while (it != m_Callbacks.end() && !(it->time > now))
    {
        m_NextIterator = std::next(it);
        const Callback& record = *it;
        const bool skip = !(record.mode & passMask) || record.timeStamp == pass || record.frame > frame ||
                          record.lastRun == pass;
        if (!skip)
        {
            Object* object = record.objectInstanceID != 0 ? InstanceIDToObjectNoLock(record.objectInstanceID) : nullptr;
            const Callback copy = record;
            if (!object)
            {
                Erase(it);
                RunCleanup(copy);
            }
            else if (!copy.repeat)
            {
                Erase(it);
                copy.call(object, copy.userData);
                RunCleanup(copy);
            }
            else
            {
                Callback next = copy;
                next.time = copy.time + copy.repeatRate;
                if (copy.mode & kWaitForNextFrame)
                    next.frame = frame + 1;
                // Reached again in this pass when the rate is too small to move its due time past
                // the calls that follow: it then waits for the next pass.
                next.lastRun = pass;
                Insert(next);
                Erase(it);
                copy.call(object, copy.userData);
            }
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_Callbacks.end();
}

void DelayedCallManager::ClearAll()
{
    Container pending{std::less<Callback>(), PoolAllocator<Callback>(*m_Pool)};
    pending.swap(m_Callbacks);
    m_NextIterator = m_Callbacks.end();
    m_LastInserted = m_Callbacks.end();
    for (const Callback& record : pending)
        RunCleanup(record);
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    Object* manager = GetManagerFromContext(ManagerSlot::DelayedCallManager);
    return manager && manager->GetClassID() == ClassID::DelayedCallManager ? static_cast<DelayedCallManager*>(manager)
                                                                           : nullptr;
}

DelayedCallManager& GetDelayedCallManager() { return *GetDelayedCallManagerPtr(); }

void DestroyObjectDelayed(Object* object, float delay)
{
    GetDelayedCallManager().CallDelayed(&DestroyObjectDelayedCallback, object ? object->GetInstanceID() : 0, delay,
                                        nullptr, 0.0f, nullptr,
                                        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}
