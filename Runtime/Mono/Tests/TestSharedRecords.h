#pragma once

// Native records of the test assembly's catalogue rows (the script API's rows come along, since
// the generator reads the referenced assembly's catalogue too).

#include "Runtime/Mono/SharedRecords.h"

#include <cstdint>

struct TestRecord
{
    int32_t count;
    void* pointer;
    float weight;
};

// VorelTests.ScreenTextureRecord: a screen-texture record as the DrawTexture script call received
// it, its references as instance IDs (0: none).
struct ScreenTextureRecord
{
    ScriptingRect screenRect;
    int32_t textureID;
    ScriptingRect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    int32_t materialID;
};
static_assert(sizeof(ScreenTextureRecord) == 60, "two rectangles, seven int32 and a colour");
