// Downloads over loopback from the tests' Python server: 50 MB through WWW next to the curl
// command-line tool and to libcurl's easy interface filling one growing buffer, fetching the same
// body from the same server in the same run, and the longest
// single poll of the connections on the main thread while four downloads run at once.

#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Platform/Network/URLConnection.h"
#include "Runtime/AssetBundles/WWW.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdlib>

namespace
{
const int kBodyBytes = 50 * 1024 * 1024;

TestServer& Server()
{
    static TestServer server;
    return server;
}

// Polls without waiting, as the free-running run loop of a batch run does; with durations, every
// poll's duration in seconds is kept.
void PollUntilDone(WWW** downloads, int count, std::vector<double>* durations = nullptr)
{
    for (;;)
    {
        bool all = true;
        for (int i = 0; i < count; ++i)
            all = all && downloads[i]->IsDownloadingDone();
        if (all)
            return;
        auto start = std::chrono::steady_clock::now();
        URLConnectionPoll();
        if (durations)
            durations->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_Download50MBThroughWWW(benchmark::State& state)
{
    std::string url = Server().URL("/body?size=" + std::to_string(kBodyBytes));
    for (auto _ : state)
    {
        WWW* download = WWW::Create(url.c_str(), nullptr, 0, {});
        PollUntilDone(&download, 1);
        if (download->GetSize() != kBodyBytes || download->GetError())
            state.SkipWithError("download failed");
        download->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodyBytes);
}
BENCHMARK(BM_Download50MBThroughWWW)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Download50MBWithCurlTool(benchmark::State& state)
{
    std::string command = "curl -s -o /dev/null '" + Server().URL("/body?size=" + std::to_string(kBodyBytes)) + "'";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodyBytes);
}
BENCHMARK(BM_Download50MBWithCurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The reference of the WWW row: libcurl's easy interface fetching the same URL into one buffer
// that grows as the bytes arrive, on the calling thread.
size_t AppendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    std::vector<char>& bytes = *static_cast<std::vector<char>*>(buffer);
    bytes.insert(bytes.end(), data, data + size * count);
    return size * count;
}

void BM_Download50MBWithCurlBufferLoop(benchmark::State& state)
{
    std::string url = Server().URL("/body?size=" + std::to_string(kBodyBytes));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state)
    {
        std::vector<char> bytes;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
        if (curl_easy_perform(easy) != CURLE_OK || bytes.size() != size_t(kBodyBytes))
            state.SkipWithError("libcurl transfer failed");
        curl_easy_cleanup(easy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodyBytes);
}
BENCHMARK(BM_Download50MBWithCurlBufferLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LongestPollWithFourDownloads(benchmark::State& state)
{
    std::string url = Server().URL("/body?size=" + std::to_string(20 * 1024 * 1024));
    double longest = 0.0;
    std::vector<double> durations;
    for (auto _ : state)
    {
        WWW* downloads[4];
        for (WWW*& d : downloads)
            d = WWW::Create(url.c_str(), nullptr, 0, {});
        ResetLongestURLConnectionPoll();
        PollUntilDone(downloads, 4, &durations);
        longest = std::max(longest, GetLongestURLConnectionPoll());
        for (WWW* d : downloads)
            d->Release();
    }
    std::sort(durations.begin(), durations.end());
    size_t over = size_t(std::count_if(durations.begin(), durations.end(), [](double d) { return d > 0.002; }));
    state.counters["longest_poll_ms"] = longest * 1000.0;
    state.counters["p99_poll_ms"] = durations.empty() ? 0.0 : durations[durations.size() * 99 / 100] * 1000.0;
    state.counters["polls_over_2ms"] = double(over);
    state.counters["polls"] = double(durations.size());
}
BENCHMARK(BM_LongestPollWithFourDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
