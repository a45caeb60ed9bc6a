// The GameCenter callback queue: one delivery per frame in queueing order, re-queueing from a
// delivered call, the player-loop row, and queueing from many threads while the main thread
// delivers (run under ThreadSanitizer).
#include "Classes/GameCenter/GameCenterQueue.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> gDelivered;

void Record(const char* method, int argument)
{
    gDelivered.push_back(std::string(method) + (argument == kGameCenterNoArgument ? "" : " " + std::to_string(argument)));
}

void Requeue(const char* method, int argument)
{
    Record(method, argument);
    if (argument > 0)
        QueueGameCenterCallback(method, argument - 1);
}

class GameCenterQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGameCenterCallbackInvoker(nullptr);
        while (GetGameCenterCallbackQueueLength() > 0)
            ProcessGameCenterCallbacks();
        gDelivered.clear();
        SetGameCenterCallbackInvoker(&Record);
    }
    void TearDown() override
    {
        SetGameCenterCallbackInvoker(nullptr);
        while (GetGameCenterCallbackQueueLength() > 0)
            ProcessGameCenterCallbacks();
    }
};
}

TEST_F(GameCenterQueueTest, OneEntryPerFrameInQueueingOrder)
{
    QueueGameCenterCallback("ProgressCallbackWrapper", 1);
    QueueGameCenterCallbackNoArg("TriggerUsersCallbackWrapper");
    QueueGameCenterCallback("ScoreCallbackWrapper", 0);
    for (size_t frame = 1; frame <= 3; ++frame)
    {
        ProcessGameCenterCallbacks();
        EXPECT_EQ(frame, gDelivered.size());
    }
    EXPECT_EQ(std::vector<std::string>({"ProgressCallbackWrapper 1", "TriggerUsersCallbackWrapper", "ScoreCallbackWrapper 0"}),
              gDelivered);
    ProcessGameCenterCallbacks(); // empty: nothing
    EXPECT_EQ(3u, gDelivered.size());
}

TEST_F(GameCenterQueueTest, ADeliveredCallMayQueueAgainWithoutBlocking)
{
    SetGameCenterCallbackInvoker(&Requeue);
    QueueGameCenterCallback("LeaderboardCallbackWrapper", 2);
    QueueGameCenterCallback("ScoreCallbackWrapper", 0);
    for (int i = 0; i < 4; ++i)
        ProcessGameCenterCallbacks();
    EXPECT_EQ(std::vector<std::string>({"LeaderboardCallbackWrapper 2", "ScoreCallbackWrapper 0", "LeaderboardCallbackWrapper 1",
                                        "LeaderboardCallbackWrapper 0"}),
              gDelivered);
}

TEST_F(GameCenterQueueTest, ThePlayerLoopRowDeliversTheQueue)
{
    PlayerLoopHooks saved = GetPlayerLoopHooks();
    RegisterPlatformPlayerHooks();
    EXPECT_EQ(&ProcessGameCenterCallbacks, GetPlayerLoopHooks().ProcessGameCenterCallbacks);
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
    PlayerHook::ProcessGameCenterCallbacks();
    EXPECT_EQ(std::vector<std::string>({"AuthenticateCallbackWrapper 1"}), gDelivered);
    GetPlayerLoopHooks() = saved;
}

TEST_F(GameCenterQueueTest, EightThreadsQueueWhileTheMainThreadDelivers)
{
    const int kThreads = 8, kPerThread = 200;
    static std::atomic<int> perThreadOrderBroken;
    static std::vector<int> lastSeen;
    perThreadOrderBroken = 0;
    lastSeen.assign(kThreads, -1);
    static const char* const names[] = {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7"};
    SetGameCenterCallbackInvoker([](const char* method, int argument) {
        const int thread = method[1] - '0';
        if (argument != lastSeen[size_t(thread)] + 1)
            ++perThreadOrderBroken;
        lastSeen[size_t(thread)] = argument;
    });
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &finished] {
            for (int i = 0; i < kPerThread; ++i)
                QueueGameCenterCallback(names[t], i);
            ++finished;
        });
    int delivered = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (delivered < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline)
    {
        if (GetGameCenterCallbackQueueLength() > 0)
        {
            ProcessGameCenterCallbacks();
            ++delivered;
        }
        else
            std::this_thread::yield();
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(kThreads * kPerThread, delivered);
    EXPECT_EQ(0, perThreadOrderBroken.load()); // each thread's entries arrive in its order
    EXPECT_EQ(0u, GetGameCenterCallbackQueueLength());
}
