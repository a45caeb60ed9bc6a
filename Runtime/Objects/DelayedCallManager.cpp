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
      m_Callbacks(std::less<Callback>(), PoolAllocator<Callback>(*m_Pool)), m_Lane(PoolAllocator<Callback>(*m_Pool)),
      m_NextIterator(m_Callbacks.end()), m_NextLane(m_Lane.end()), m_LastInserted(m_Callbacks.end()), m_Sequence(0),
      m_TimeStamp(0)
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

void DelayedCallManager::EraseFromLane(Lane::iterator it)
{
    if (it == m_NextLane)
        ++m_NextLane;
    m_Lane.erase(it);
}

DelayedCallManager::Container::iterator DelayedCallManager::Insert(Callback record)
{
    record.sequence = m_Sequence++;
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

template<class Predicate>
bool DelayedCallManager::FindFirst(Predicate predicate, Cursor& found, bool& inLane)
{
    Cursor at = {m_Callbacks.begin(), m_Lane.begin()};
    for (;;)
    {
        const bool treeLeft = at.tree != m_Callbacks.end();
        const bool laneLeft = at.lane != m_Lane.end();
        if (!treeLeft && !laneLeft)
            return false;
        const bool fromLane = laneLeft && (!treeLeft || LaneFirst(*at.lane, *at.tree));
        if (predicate(fromLane ? *at.lane : *at.tree))
        {
            found = at;
            inLane = fromLane;
            return true;
        }
        if (fromLane)
            ++at.lane;
        else
            ++at.tree;
    }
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
    const double offset = delay == 0.0f ? -1.0 : double(delay);
    const float time = float(CurrentTime() + offset);
    const bool repeat = repeatRate != 0.0f;
    // A lane call is written straight into its node: a record assembled field by field and then
    // copied whole stalls on the narrow stores it has to forward.
    const bool toLane = delay == 0.0f && !repeat && (m_Lane.empty() || !(time < m_Lane.back().time));
    Callback local;
    Callback& record = toLane ? m_Lane.emplace_back() : local;
    record.time = time;
    record.frame = (mode & kWaitForNextFrame) ? FrameCount() + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeat;
    record.userData = userData;
    record.call = callback;
    record.cleanup = cleanup;
    record.objectInstanceID = objectInstanceID;
    record.mode = mode;
    record.timeStamp = m_TimeStamp;
    record.lastRun = m_TimeStamp - 1;
    if (toLane)
        record.sequence = m_Sequence++;
    else
        Insert(record);
}

template<class Predicate>
void DelayedCallManager::CancelMatching(Predicate predicate)
{
    // One call at a time, in walk order: a clean-up may cancel further calls, so the search starts
    // over after each.
    Cursor found;
    bool inLane = false;
    while (FindFirst(predicate, found, inLane))
    {
        const Callback removed = inLane ? *found.lane : *found.tree;
        if (inLane)
            EraseFromLane(found.lane);
        else
            Erase(found.tree);
        RunCleanup(removed);
    }
}

void DelayedCallManager::CancelCallDelayed(int objectInstanceID, DelayedCall callback, ShouldCancelCall predicate,
                                           void* matchData)
{
    CancelMatching([&](const Callback& record) {
        return record.objectInstanceID == objectInstanceID && record.call == callback &&
               (!predicate || predicate(record.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayedEither(int objectInstanceID, DelayedCall callbackA, DelayedCall callbackB)
{
    CancelMatching([&](const Callback& record) {
        return record.objectInstanceID == objectInstanceID && (record.call == callbackA || record.call == callbackB);
    });
}

bool DelayedCallManager::HasDelayedCall(int objectInstanceID, DelayedCall callback, ShouldCancelCall predicate,
                                        void* matchData) const
{
    const auto matches = [&](const Callback& record) {
        return record.objectInstanceID == objectInstanceID && record.call == callback &&
               (!predicate || predicate(record.userData, matchData));
    };
    for (const Callback& record : m_Callbacks)
        if (matches(record))
            return true;
    for (const Callback& record : m_Lane)
        if (matches(record))
            return true;
    return false;
}

void DelayedCallManager::Update(int passMask)
{
    const float now = float(CurrentTime());
    const int frame = FrameCount();
    const int pass = ++m_TimeStamp;

    Cursor at = {m_Callbacks.begin(), m_Lane.begin()};
    for (;;)
    {
        const bool treeLeft = at.tree != m_Callbacks.end();
        const bool laneLeft = at.lane != m_Lane.end();
        if (!treeLeft && !laneLeft)
            break;
        const bool fromLane = laneLeft && (!treeLeft || LaneFirst(*at.lane, *at.tree));
        const Callback& record = fromLane ? *at.lane : *at.tree;
        if (record.time > now)
            break;
        // The saved positions: the one after this call in its queue, the current one in the other.
        m_NextIterator = fromLane ? at.tree : std::next(at.tree);
        m_NextLane = fromLane ? std::next(at.lane) : at.lane;
        const bool skip = !(record.mode & passMask) || record.timeStamp == pass || record.frame > frame ||
                          record.lastRun == pass;
        if (!skip)
        {
            Object* object = record.objectInstanceID != 0 ? InstanceIDToObjectNoLock(record.objectInstanceID) : nullptr;
            if (!object || !record.repeat)
            {
                // The record goes before its call: only what the call and the clean-up need is kept.
                const DelayedCall call = record.call;
                void* const userData = record.userData;
                const CleanupUserData cleanup = record.cleanup;
                if (fromLane)
                    EraseFromLane(at.lane);
                else
                    Erase(at.tree);
                if (object)
                    call(object, userData);
                if (cleanup && userData)
                    cleanup(userData);
            }
            else
            {
                const Callback copy = record;
                Callback next = copy;
                next.time = copy.time + copy.repeatRate;
                if (copy.mode & kWaitForNextFrame)
                    next.frame = frame + 1;
                // Reached again in this pass when the rate is too small to move its due time past
                // the calls that follow: it then waits for the next pass.
                next.lastRun = pass;
                Insert(next);
                // Repeating calls always lie in the tree.
                Erase(at.tree);
                copy.call(object, copy.userData);
            }
        }
        at.tree = m_NextIterator;
        at.lane = m_NextLane;
    }
    m_NextIterator = m_Callbacks.end();
    m_NextLane = m_Lane.end();
}

void DelayedCallManager::ClearAll()
{
    Container pending{std::less<Callback>(), PoolAllocator<Callback>(*m_Pool)};
    Lane pendingLane{PoolAllocator<Callback>(*m_Pool)};
    pending.swap(m_Callbacks);
    pendingLane.swap(m_Lane);
    m_NextIterator = m_Callbacks.end();
    m_NextLane = m_Lane.end();
    m_LastInserted = m_Callbacks.end();
    // The clean-ups run in walk order, as the calls would have.
    Container::iterator tree = pending.begin();
    Lane::iterator lane = pendingLane.begin();
    while (tree != pending.end() || lane != pendingLane.end())
    {
        if (lane != pendingLane.end() && (tree == pending.end() || LaneFirst(*lane, *tree)))
            RunCleanup(*lane++);
        else
            RunCleanup(*tree++);
    }
}

DelayedCallManager& GetDelayedCallManager() { return *GetDelayedCallManagerPtr(); }

void DestroyObjectDelayed(Object* object, float delay)
{
    GetDelayedCallManager().CallDelayed(&DestroyObjectDelayedCallback, object ? object->GetInstanceID() : 0, delay,
                                        nullptr, 0.0f, nullptr,
                                        DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}
