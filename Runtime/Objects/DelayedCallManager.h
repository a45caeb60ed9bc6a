#pragma once

// Class 98, the global manager that runs callbacks bound to an object at a later time (script
// invokes, coroutine continuations, start calls, delayed destruction). Each call names the passes
// of the frame in which it may run; the player loop runs Update with one pass mask at a time. A call
// scheduled during a pass never runs in that pass, a repeating call runs at most once per pass, and
// a call whose object is gone is dropped with its clean-up. Main thread only.

#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PoolAllocator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>

// The clock the manager reads: the time manager's current time and frame count. The player
// installs it; without one the time and the frame count are 0.
struct FrameClock
{
    double (*getCurrentTime)();
    int (*getFrameCount)();
};
// A copy is kept; null removes the clock.
void SetDelayedCallClock(const FrameClock* clock);

class DelayedCallManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef void (*DelayedCall)(Object* object, void* userData);
    typedef void (*CleanupUserData)(void* userData);
    typedef bool (*ShouldCancelCall)(void* callUserData, void* matchData);

    // Passes of the frame (the masks Update is run with) and mode bits.
    enum : int
    {
        kRunFixedFrameRate = 1,
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32
    };

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Runs ClearAll.
    ~DelayedCallManager() override;

    // Schedules a call of callback(object, userData) due after delay seconds (exactly 0: due at once,
    // before calls due now). A repeat rate above 0 repeats the call; a negative or non-finite rate or
    // delay is refused with an error (the clean-up runs on the user data).
    void CallDelayed(DelayedCall callback, int objectInstanceID, float delay, void* userData, float repeatRate,
                     CleanupUserData cleanup, int mode);
    // Removes the object's calls of that callback for which the predicate (when given) is true,
    // running their clean-up.
    void CancelCallDelayed(int objectInstanceID, DelayedCall callback, ShouldCancelCall predicate, void* matchData);
    void CancelCallDelayedEither(int objectInstanceID, DelayedCall callbackA, DelayedCall callbackB);
    bool HasDelayedCall(int objectInstanceID, DelayedCall callback, ShouldCancelCall predicate, void* matchData) const;
    // Runs the calls due now whose mode shares a bit with the mask.
    void Update(int passMask);
    // Runs every pending clean-up and drops all calls.
    void ClearAll();

    size_t GetPendingCallCount() const { return m_Callbacks.size() + m_Lane.size(); }

private:
    struct Callback
    {
        float time;
        mutable int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall call;
        CleanupUserData cleanup;
        int objectInstanceID;
        int mode;
        int timeStamp;        // the pass counter when it was scheduled
        mutable int lastRun;  // the pass counter of its last run
        uint64_t sequence;    // the order of scheduling: breaks ties of equal due times

        bool operator<(const Callback& other) const { return time < other.time; }
    };
    typedef std::multiset<Callback, std::less<Callback>, PoolAllocator<Callback>> Container;
    // Calls due at once (a delay of 0, no repeat) whose due time is no earlier than the last one
    // queued there (CallDelayed puts them there): in scheduling order, which is then their due-time
    // order, so they are appended and taken without the tree's rebalancing. The passes, cancels and
    // clean-ups walk both queues merged by due time and then scheduling order: the order of one
    // queue of every call.
    typedef std::list<Callback, PoolAllocator<Callback>> Lane;
    // A position in the merged walk.
    struct Cursor
    {
        Container::iterator tree;
        Lane::iterator lane;
    };

    static void RunCleanup(const Callback& callback);
    // Whether the walk takes the lane's call before the tree's.
    static bool LaneFirst(const Callback& lane, const Callback& tree)
    {
        return lane.time < tree.time || (!(tree.time < lane.time) && lane.sequence < tree.sequence);
    }
    // Erase keeping the saved next positions and the last insertion valid.
    void Erase(Container::iterator it);
    void EraseFromLane(Lane::iterator it);
    // Inserts after every call with an equal due time. Most calls follow the one inserted last
    // (continuations of one pass, all due at once): that position is tried before the descent.
    Container::iterator Insert(Callback record);
    // The first call in walk order the predicate accepts: false when there is none, else found
    // holds it and inLane tells which queue.
    template<class Predicate>
    bool FindFirst(Predicate predicate, Cursor& found, bool& inLane);
    // Removes every call the predicate accepts, each with its clean-up, in walk order.
    template<class Predicate>
    void CancelMatching(Predicate predicate);

    std::unique_ptr<MemoryPool> m_Pool;
    Container m_Callbacks;
    Lane m_Lane;
    Container::iterator m_NextIterator;
    Lane::iterator m_NextLane;
    // The call inserted last while it is still queued, else the end.
    Container::iterator m_LastInserted;
    uint64_t m_Sequence;
    int m_TimeStamp;
};

template<class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The manager of the context's slot 8; null when none is loaded. Inline: the player loop asks four
// times a frame and the coroutine and invoke calls once each.
inline DelayedCallManager* GetDelayedCallManagerPtr()
{
    Object* manager = GetManagerFromContext(ManagerSlot::DelayedCallManager);
    return manager && manager->GetClassID() == DelayedCallManager::kClassID ? static_cast<DelayedCallManager*>(manager)
                                                                            : nullptr;
}
DelayedCallManager& GetDelayedCallManager();
// Destroys the object immediately (assets not allowed) after the delay, in the fixed-step and update
// passes.
void DestroyObjectDelayed(Object* object, float delay);
