// The per-frame GameCenter delivery (lock, take the front, call, remove), queueing from a
// completion thread, and the remote-payload path (JSON text to a payload record).
#include "Classes/GameCenter/GameCenterQueue.h"
#include "Classes/Notifications/Notifications.h"
#include "Platform/Host/HostJson.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{
int gCalls = 0;
void CountCall(const char*, int) { ++gCalls; }

void BM_GameCenterQueueAndDeliverOne(benchmark::State& state)
{
    SetGameCenterCallbackInvoker(&CountCall);
    for (auto _ : state)
    {
        QueueGameCenterCallback("ProgressCallbackWrapper", 1);
        ProcessGameCenterCallbacks();
    }
    benchmark::DoNotOptimize(gCalls);
    SetGameCenterCallbackInvoker(nullptr);
}
BENCHMARK(BM_GameCenterQueueAndDeliverOne);

void BM_GameCenterDeliverFromEmptyQueue(benchmark::State& state)
{
    SetGameCenterCallbackInvoker(&CountCall);
    for (auto _ : state)
        ProcessGameCenterCallbacks();
    SetGameCenterCallbackInvoker(nullptr);
}
BENCHMARK(BM_GameCenterDeliverFromEmptyQueue);

void BM_RemotePayloadToRecord(benchmark::State& state)
{
    const char* text = "{\"aps\": {\"alert\": {\"body\": \"Your turn in the tower\", \"show-view\": true}, \"badge\": 3, "
                       "\"sound\": \"ping.caf\"}, \"match\": \"m-1842\", \"players\": [\"G:1\", \"G:2\"], \"round\": 7}";
    const size_t size = strlen(text);
    std::string error;
    for (auto _ : state)
    {
        PlatformValue payload;
        ParseHostJson(text, size, "payload", payload, error);
        RemoteNotificationRecord* record = ParseRemoteNotification(payload);
        benchmark::DoNotOptimize(record->badgeNumber);
        delete record;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_RemotePayloadToRecord);
}
