// The platform tests' entry: "--child <mode> ..." runs one of the child processes that the tests
// start (a fresh process, so that process-wide first-use answers start anew); anything else runs
// the tests.

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/Tests/PlatformLayerTestSupport.h"
#include "Platform/Host/HostApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
std::vector<double>* gClockReadings = nullptr;

class ClockRecordingDelegate : public HostApplicationDelegate
{
public:
    bool DidFinishLaunching(const PlatformValue&) override
    {
        gClockReadings->push_back(GetTimeSinceStartup());
        HostRunLoop::SetTickCallback([](int64_t) { gClockReadings->push_back(GetTimeSinceStartup()); });
        return true;
    }
};

HostApplicationDelegate* MakeClockRecordingDelegate()
{
    return new ClockRecordingDelegate();
}

// clock-run <output file> <host options...>: the clock reading at launch and at every tick, one
// per line.
int RunClockChild(int argc, char** argv)
{
    std::vector<double> readings;
    gClockReadings = &readings;
    RegisterHostApplicationDelegateClass("ClockRecordingDelegate", &MakeClockRecordingDelegate);
    std::vector<const char*> arguments = {"PlatformTests"};
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    const int status = HostApplicationMain(static_cast<int>(arguments.size()), arguments.data(), "ClockRecordingDelegate");
    FILE* out = fopen(argv[0], "w");
    if (!out)
        return 3;
    for (double r : readings)
        fprintf(out, "%.17g\n", r);
    fclose(out);
    return status;
}
}

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "--child") == 0)
    {
        if (strcmp(argv[2], "clock-first") == 0)
            return GetTimeSinceStartup() == 0.0 && GetTimeSinceStartup() >= 0.0 ? 0 : 1;
        if (strcmp(argv[2], "clock-run") == 0 && argc >= 4)
            return RunClockChild(argc - 3, argv + 3);
        const int status = RunPlatformLayerChild(argv[2], argc - 3, argv + 3);
        if (status >= 0)
            return status;
        fprintf(stderr, "unknown child mode %s\n", argv[2]);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
