#pragma once

// The render tests' host: the player's start-up over the render test Data folder
// (build/TestData/Render) on a real Mesa context of one ES level, with the device of that level
// (the ES 2.0 or the ES 3.0 device) drawing into a back buffer of our own: an RGBA8 + D24S8
// framebuffer object of kWidth x kHeight wrapped the way the platform wraps its display buffers.
// Frames run through the player loop (scripts, the render manager, culling, lights, the loops,
// the present); the picture is read back from the back buffer with glReadPixels.
//
// The engine starts once per process, so one process serves one level: RunRenderHost starts it,
// runs the tests given and shuts it down.

#include <cstdint>
#include <string>
#include <vector>

namespace RenderHost
{
enum { kWidth = 160, kHeight = 120 };

// A read-back picture: top-down RGBA8 rows.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// 2 or 3: the level this process runs; 0 for the recording device (its log off), which has no
// pixels to read back.
int Level();
// "ES20", "ES30" or "Recording".
const char* LevelName();
// The render test Data's bundle folder.
const std::string& BundleFolder();

// Starts the engine over the bundle with the device of the level; false with the reason printed.
bool Start(int level, const std::string& bundle);
void Stop();

// Loads the build level of the index through the script API's road and runs frames until it is
// the loaded level; false when it never becomes it.
bool LoadLevel(int index);
// One frame of the player loop with rendering and present.
bool RunFrame();
// The back buffer's pixels (the frame last presented), top-down.
Picture ReadBackBuffer();
// Binds the back buffer (for code that reads the bound framebuffer) and answers its GL name.
unsigned BindBackBuffer();
} // namespace RenderHost
