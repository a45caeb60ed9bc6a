#pragma once

// Helpers of the platform layer's tests: engine surfaces as plain records behind the ES device
// hooks of both levels, a recording device whose present reaches the platform's present callback,
// child processes of the test executable with their output captured, and the child modes.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <string>
#include <vector>

struct TestSurfaceRegistration
{
    RenderSurfaceHandle color, depth;
    unsigned framebuffer;
};
// Fills the surface rows of both levels (and, with a device, the factory of both levels with the
// presenting recording device).
void InstallTestSurfaceHooks(bool withDevice);
void ClearTestSurfaceHooks();
const std::vector<TestSurfaceRegistration>& GetTestSurfaceRegistrations();
void ClearTestSurfaceRegistrations();

struct ChildResult
{
    int status = -1;
    std::string out, err;
    bool timedOut = false; // killed at its deadline (status -1)
    double seconds = 0.0;  // from the start (or the signal) to the end, with a deadline
};
// A deadline for a child run: once its standard output holds readyText, the child gets signal (0:
// none, counted from the start); a child still running seconds later is killed. A child given a
// signal has readySeconds from its start to print readyText (a slow start is not what is timed).
struct ChildDeadline
{
    double seconds;
    const char* readyText = "";
    int signal = 0;
    double readySeconds = 60.0;
};
// Runs the executable at path (empty: this test executable with "--child") with the arguments and
// environment additions; standard output and error go to files that are read back.
ChildResult RunCapturedChild(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = std::vector<std::string>(),
                             bool stdoutToPipe = false);
// The same under a deadline (standard output to a file only).
ChildResult RunCapturedChild(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, bool stdoutToPipe,
                             const ChildDeadline* deadline);

// The child modes of this file's tests ("player", "uncaught"); -1 for another mode.
int RunPlatformLayerChild(const char* mode, int argc, char** argv);

// The texel (x, y) of the checkerboard the "checkerboard" controller's render delegate puts into
// the main display's reduced-resolution target (rows from the bottom, as GL stores them): 8-texel
// cells, red on odd cells, green and blue growing with the cell column and row.
void CheckerboardTexel(unsigned x, unsigned y, unsigned char rgba[4]);
// The colour the same delegate puts into every other display's reduced-resolution target.
extern const unsigned char kExternalTargetColor[4];

// The test Data folder of the scripting tests (Managed assemblies and mainData).
std::string GetScriptingTestDataFolder();
