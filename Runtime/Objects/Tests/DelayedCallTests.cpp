// Delayed calls: pass masks against call modes as a table, calls scheduled during a pass, the
// next-frame bit, objects destroyed before the due time, cancelling the call the pass is about to
// run, the repeat rules (at most one run per pass, rates below 0 refused) and the clean-up contract.

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
double s_Time = 0.0;
int s_Frame = 0;
std::vector<std::string> s_DelayedCalls;
int s_Cleanups = 0;

double ClockTime() { return s_Time; }
int ClockFrame() { return s_Frame; }

void Record(Object*, void* userData) { s_DelayedCalls.push_back(userData ? static_cast<const char*>(userData) : "-"); }
void Cleanup(void*) { ++s_Cleanups; }

class DelayedCallTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        s_Time = 100.0;
        s_Frame = 10;
        s_DelayedCalls.clear();
        s_Cleanups = 0;
        const FrameClock clock = {&ClockTime, &ClockFrame};
        SetDelayedCallClock(&clock);
        // Constructed directly: the test executable registers a stand-in factory for class 98.
        void* memory = AllocateObjectRecord(sizeof(DelayedCallManager), kMemBaseObject);
        m_Manager = new (memory) DelayedCallManager(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateInstanceID(*m_Manager);
        m_Target = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        DeleteObjectLocked(m_Manager);
        DeleteObjectLocked(m_Target);
        SetDelayedCallClock(nullptr);
    }

    void Call(const char* tag, float delay, int mode, float repeatRate = 0.0f, DelayedCallManager::DelayedCall function = &Record)
    {
        m_Manager->CallDelayed(function, m_Target->GetInstanceID(), delay, const_cast<char*>(tag), repeatRate,
                               &Cleanup, mode);
    }

    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
};

struct PassCase
{
    int mode;
    int mask;
    bool runs;
};

class DelayedCallPassTest : public DelayedCallTest, public ::testing::WithParamInterface<PassCase>
{
};
}

TEST_P(DelayedCallPassTest, ACallRunsOnlyInPassesItsModeNames)
{
    Call("x", 0.0f, GetParam().mode);
    m_Manager->Update(GetParam().mask);
    EXPECT_EQ(s_DelayedCalls.size(), GetParam().runs ? 1u : 0u);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), GetParam().runs ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, DelayedCallPassTest,
    ::testing::Values(PassCase{1, 1, true}, PassCase{1, 2, false}, PassCase{1, 4, false}, PassCase{1, 16, false},
                      PassCase{1, 32, false}, PassCase{3, 1, true}, PassCase{3, 2, true}, PassCase{3, 4, false},
                      PassCase{7, 4, true}, PassCase{16, 16, true}, PassCase{32, 32, true}, PassCase{32, 2, false},
                      PassCase{8, 63, false}, PassCase{0, 63, false}, PassCase{2, 1 | 2 | 4, true}));

TEST_F(DelayedCallTest, ACallScheduledDuringAPassWaitsForTheNextPass)
{
    static DelayedCallTest* self;
    self = this;
    auto scheduleFromCallback = [](Object* object, void* userData) {
        Record(object, userData);
        self->Call("inner", 0.0f, 2);
    };
    Call("outer", 0.0f, 2, 0.0f, scheduleFromCallback);
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls, std::vector<std::string>{"outer"});
    m_Manager->Update(1);
    EXPECT_EQ(s_DelayedCalls, std::vector<std::string>{"outer"});
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(DelayedCallTest, ANextFrameCallDoesNotRunBeforeTheFollowingFrame)
{
    Call("x", 0.0f, 2 | 8);
    m_Manager->Update(2);
    m_Manager->Update(2);
    EXPECT_TRUE(s_DelayedCalls.empty());
    s_Frame = 11;
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls, std::vector<std::string>{"x"});
}

TEST_F(DelayedCallTest, DueTimesOrderTheCallsAndAZeroDelaySortsBeforeCallsDueNow)
{
    Call("late", 0.5f, 2);
    Call("now", 0.0001f, 2);
    Call("first", 0.0f, 2);
    Call("second", 0.0f, 2);
    s_Time = 100.0001;
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls, (std::vector<std::string>{"first", "second", "now"}));
    s_Time = 101.0;
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls.back(), "late");
    EXPECT_EQ(s_Cleanups, 4);
}

// Calls of a few due times scheduled in a shuffled order, some cancelled in between: they run by
// due time and, within one due time, in the order they were scheduled (the queue's insertion
// shortcuts after the last insertion and at the end must keep that order).
TEST_F(DelayedCallTest, EqualDueTimesRunInSchedulingOrderWhateverCameBetween)
{
    static const char* const kTags[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                        "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25",
                                        "26", "27", "28", "29", "30", "31", "32", "33", "34", "35", "36", "37",
                                        "38", "39"};
    const float delays[] = {0.25f, 0.5f, 1.0f};
    std::vector<std::pair<float, std::string>> expected;
    uint32_t state = 7;
    for (const char* tag : kTags)
    {
        state = state * 1103515245u + 12345u;
        const float delay = delays[(state >> 16) % 3];
        Call(tag, delay, 2);
        expected.push_back({delay, tag});
        // Now and then a call at the end of the queue comes and goes again in between.
        if ((state >> 20) % 4 == 0)
        {
            m_Manager->CallDelayed(&Record, m_Target->GetInstanceID(), 5.0f, nullptr, 0.0f, &Cleanup, 2);
            m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &Record, [](void* data, void*) { return data == nullptr; },
                                         nullptr);
        }
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::pair<float, std::string>& a, const std::pair<float, std::string>& b) { return a.first < b.first; });
    s_Time = 102.0;
    m_Manager->Update(2);
    std::vector<std::string> order;
    for (const auto& entry : expected)
        order.push_back(entry.second);
    EXPECT_EQ(s_DelayedCalls, order);
}

// Calls due at once are queued apart from the others while their due times keep pace: whatever
// the clock did between the schedulings, a pass runs them all by due time and then scheduling
// order, and ClearAll cleans them up in that order.
namespace
{
struct DelayedScheduledCall
{
    const char* tag;
    double clock;  // the clock when it is scheduled
    float delay;
    float repeatRate;
};

struct DelayedMergeCase
{
    const char* name;
    std::vector<DelayedScheduledCall> calls;
};

std::vector<std::string> s_CleanedUp;
void RecordCleanup(void* userData) { s_CleanedUp.push_back(static_cast<const char*>(userData)); }

class DelayedCallMergeTest : public DelayedCallTest, public ::testing::WithParamInterface<DelayedMergeCase>
{
public:
    void Schedule()
    {
        for (const DelayedScheduledCall& call : GetParam().calls)
        {
            s_Time = call.clock;
            m_Manager->CallDelayed(&Record, m_Target->GetInstanceID(), call.delay, const_cast<char*>(call.tag),
                                   call.repeatRate, &RecordCleanup, 2);
        }
    }
    // By due time (a delay of 0: a second before the clock), then in scheduling order.
    static std::vector<std::string> Expected()
    {
        std::vector<std::pair<float, std::string>> due;
        for (const DelayedScheduledCall& call : GetParam().calls)
            due.push_back({float(call.clock + (call.delay == 0.0f ? -1.0 : double(call.delay))), call.tag});
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> order;
        for (const auto& entry : due)
            order.push_back(entry.second);
        return order;
    }
};
}

TEST_P(DelayedCallMergeTest, CallsRunAndCleanUpByDueTimeThenSchedulingOrder)
{
    s_CleanedUp.clear();
    Schedule();
    m_Manager->ClearAll();
    EXPECT_EQ(s_CleanedUp, Expected());

    Schedule();
    s_Time = 103.0;
    m_Manager->Update(2);
    std::vector<std::string> expected = Expected();
    EXPECT_EQ(s_DelayedCalls, expected);
    m_Manager->ClearAll();
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, DelayedCallMergeTest,
    ::testing::Values(
        DelayedMergeCase{"ClockSteps", {{"a", 100.0, 0.0f, 0.0f}, {"b", 100.5, 0.0f, 0.0f}, {"c", 101.0, 0.0f, 0.0f}}},
        DelayedMergeCase{"ClockGoesBack", {{"a", 100.0, 0.0f, 0.0f}, {"b", 99.0, 0.0f, 0.0f}, {"c", 100.0, 0.0f, 0.0f}}},
        DelayedMergeCase{"DelayedCallDueWithThem",
                  {{"a", 100.0, 0.0f, 0.0f}, {"b", 98.0, 1.0f, 0.0f}, {"c", 100.0, 0.0f, 0.0f}}},
        DelayedMergeCase{"DelayedCallDueBefore",
                  {{"a", 100.0, 0.0f, 0.0f}, {"b", 98.0, 0.5f, 0.0f}, {"c", 101.0, 0.0f, 0.0f}}},
        DelayedMergeCase{"DelayedCallDueBetween",
                  {{"a", 100.0, 0.0f, 0.0f}, {"b", 99.0, 0.5f, 0.0f}, {"c", 101.0, 0.0f, 0.0f}}},
        DelayedMergeCase{"RepeatingCallDueAtOnce",
                  {{"a", 100.0, 0.0f, 0.0f}, {"r", 100.0, 0.0f, 5.0f}, {"c", 100.0, 0.0f, 0.0f}}},
        DelayedMergeCase{"OnlyDelayedCalls", {{"a", 100.0, 2.0f, 0.0f}, {"b", 100.0, 1.0f, 0.0f}}}),
    [](const ::testing::TestParamInfo<DelayedMergeCase>& info) { return std::string(info.param.name); });

// A call of the other queue cancels the due-at-once call the pass would take next.
TEST_F(DelayedCallTest, CancellingTheNextDueAtOnceCallFromADelayedCall)
{
    static DelayedCallTest* self;
    self = this;
    auto cancelNext = [](Object* object, void* userData) {
        Record(object, userData);
        self->m_Manager->CancelCallDelayed(self->m_Target->GetInstanceID(), &Record, nullptr, nullptr);
    };
    s_Time = 98.0;
    Call("canceller", 0.5f, 2, 0.0f, cancelNext);  // due at 98.5
    s_Time = 100.0;
    Call("cancelled", 0.0f, 2);  // due at 99
    Call("also cancelled", 0.0f, 2);
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls, std::vector<std::string>{"canceller"});
    EXPECT_EQ(s_Cleanups, 3);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, ACallWhoseObjectIsGoneIsDroppedWithOneCleanup)
{
    Call("x", 1.0f, 2);
    DeleteObjectLocked(m_Target);
    m_Target = nullptr;
    m_Manager->Update(2);
    EXPECT_EQ(s_Cleanups, 0);  // not due yet
    s_Time = 102.0;
    m_Manager->Update(2);
    m_Manager->Update(2);
    EXPECT_TRUE(s_DelayedCalls.empty());
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, CancellingTheCallThePassWouldRunNextKeepsTheWalkCorrect)
{
    static DelayedCallTest* self;
    self = this;
    auto cancelNext = [](Object* object, void* userData) {
        Record(object, userData);
        self->m_Manager->CancelCallDelayed(self->m_Target->GetInstanceID(), &Record, nullptr, nullptr);
    };
    Call("canceller", 0.0f, 2, 0.0f, cancelNext);
    Call("cancelled", 0.0f, 2);
    Call("also cancelled", 0.0f, 2);
    m_Manager->Update(2);
    EXPECT_EQ(s_DelayedCalls, std::vector<std::string>{"canceller"});
    EXPECT_EQ(s_Cleanups, 3);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, CancelHonoursThePredicateAndEitherCallback)
{
    auto other = [](Object*, void*) {};
    Call("a", 1.0f, 2);
    Call("b", 1.0f, 2);
    Call("c", 1.0f, 2, 0.0f, other);
    auto isB = [](void* userData, void*) { return std::string(static_cast<const char*>(userData)) == "b"; };
    EXPECT_TRUE(m_Manager->HasDelayedCall(m_Target->GetInstanceID(), &Record, isB, nullptr));
    m_Manager->CancelCallDelayed(m_Target->GetInstanceID(), &Record, isB, nullptr);
    EXPECT_FALSE(m_Manager->HasDelayedCall(m_Target->GetInstanceID(), &Record, isB, nullptr));
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 2u);
    m_Manager->CancelCallDelayedEither(m_Target->GetInstanceID(), &Record, other);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 0u);
    EXPECT_EQ(s_Cleanups, 3);
}

namespace
{
struct RepeatCase
{
    const char* name;
    float rate;
};

class DelayedCallRepeatTest : public DelayedCallTest, public ::testing::WithParamInterface<RepeatCase>
{
};
}

TEST_P(DelayedCallRepeatTest, ARepeatingCallRunsAtMostOncePerPassAndStaysPending)
{
    Call("r", 0.0f, 2, GetParam().rate);
    Call("other", 0.0f, 2);
    s_Time = 110.0;
    m_Manager->Update(2);
    EXPECT_EQ(std::count(s_DelayedCalls.begin(), s_DelayedCalls.end(), "r"), 1);
    m_Manager->Update(2);
    EXPECT_EQ(std::count(s_DelayedCalls.begin(), s_DelayedCalls.end(), "r"), 2);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 1u);
    EXPECT_EQ(s_Cleanups, 1);  // only the one-shot call
}

INSTANTIATE_TEST_SUITE_P(Rates, DelayedCallRepeatTest,
                         ::testing::Values(RepeatCase{"Tiny", 1e-12f}, RepeatCase{"Small", 1e-5f},
                                           RepeatCase{"Second", 1.0f}),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST_F(DelayedCallTest, ARepeatingCallAdvancesByItsRate)
{
    Call("r", 1.0f, 2, 0.5f);
    for (double t : {100.5, 101.0, 101.2, 101.5, 102.0})
    {
        s_Time = t;
        m_Manager->Update(2);
    }
    EXPECT_EQ(s_DelayedCalls.size(), 3u);  // due at 101.0, 101.5, 102.0
}

namespace
{
struct RefusedCase
{
    const char* name;
    float delay;
    float rate;
};

class DelayedCallRefusedTest : public DelayedCallTest, public ::testing::WithParamInterface<RefusedCase>
{
};
}

TEST_P(DelayedCallRefusedTest, IsRefusedWithAnErrorAndItsCleanup)
{
    LogRecorder log;
    Call("x", GetParam().delay, 2, GetParam().rate);
    EXPECT_TRUE(log.Contains("A delayed call needs a finite delay"));
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 0u);
    EXPECT_EQ(s_Cleanups, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DelayedCallRefusedTest,
    ::testing::Values(RefusedCase{"NegativeRate", 0.0f, -1.0f}, RefusedCase{"NaNRate", 0.0f, std::nanf("")},
                      RefusedCase{"NaNDelay", std::nanf(""), 0.0f},
                      RefusedCase{"InfiniteDelay", std::numeric_limits<float>::infinity(), 0.0f}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(DelayedCallTest, ClearAllRunsEveryCleanupOnce)
{
    Call("a", 1.0f, 2);
    Call("b", 2.0f, 2, 1.0f);
    m_Manager->CallDelayed(&Record, m_Target->GetInstanceID(), 1.0f, nullptr, 0.0f, &Cleanup, 2);  // no user data
    m_Manager->ClearAll();
    EXPECT_EQ(s_Cleanups, 2);
    EXPECT_EQ(m_Manager->GetPendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, DestroyObjectDelayedDestroysTheObjectInAFixedOrUpdatePassAfterTheDelay)
{
    SetManagerPtrInContext(ManagerSlot::DelayedCallManager, m_Manager);
    const int id = m_Target->GetInstanceID();
    DestroyObjectDelayed(m_Target, 0.5f);
    SetManagerPtrInContext(ManagerSlot::DelayedCallManager, nullptr);
    m_Manager->Update(1);
    EXPECT_NE(InstanceIDToObjectNoLock(id), nullptr);
    s_Time = 100.5;
    m_Manager->Update(4 | 32);
    EXPECT_NE(InstanceIDToObjectNoLock(id), nullptr);
    m_Manager->Update(2);
    EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
    m_Target = nullptr;
}
