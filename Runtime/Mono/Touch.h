#pragma once

// VorelEngine.Touch: one touch as scripts read it, 40 bytes with no references (the same layout on
// 64-bit). The platform's touch slots begin with it; the shared-record catalogue compares its field
// offsets with the managed struct's. Positions are screen pixels from the bottom-left corner, the
// raw position view points from the top-left corner.

#include "Runtime/Core/Math/Vector2.h"

#include <cstdint>

struct Touch
{
    int32_t touchId; // the touch slot holding the finger, 0..15
    Vector2f position;
    Vector2f rawPosition;
    Vector2f positionDelta;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};
static_assert(sizeof(Touch) == 40, "the script record is 40 bytes");
