#pragma once

// VorelEngine.Touch: one touch as scripts read it, 40 bytes with no references (the same layout on
// 64-bit). The platform's touch slots begin with it; the shared-record catalogue compares its field
// offsets with the managed struct's.

#include <cstdint>

struct Touch
{
    int32_t fingerId;
    float positionX, positionY;
    float rawPositionX, rawPositionY;
    float deltaPositionX, deltaPositionY;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};
static_assert(sizeof(Touch) == 40, "the script record is 40 bytes");
