#pragma once

// The sensor records scripts read by value (VorelEngine.AccelerationEvent, VorelEngine.LocationInfo),
// in the managed layout under the managed field names; rows of the shared-record catalogue.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

struct AccelerationEvent
{
    Vector3f acceleration; // units of gravity
    float timeDelta;       // seconds since the previous sample
};
static_assert(sizeof(AccelerationEvent) == 16, "the script record is 16 bytes");

// The double, then five floats without a gap, then four bytes of padding: Mono lays out the
// managed record in 32 bytes, so the native one must not be packed tighter.
struct LocationInfo
{
    double timestamp; // seconds since 1970
    float latitude, longitude, altitude;
    float horizontalAccuracy, verticalAccuracy;
};
static_assert(sizeof(LocationInfo) == 32, "the script record is 32 bytes");
static_assert(offsetof(LocationInfo, latitude) == 8 && offsetof(LocationInfo, longitude) == 12 &&
                  offsetof(LocationInfo, altitude) == 16 && offsetof(LocationInfo, horizontalAccuracy) == 20 &&
                  offsetof(LocationInfo, verticalAccuracy) == 24,
              "the five floats follow the double without a gap");

// VorelEngine.iPhoneTouch: the older input class's touch, the script record without its raw
// position (32 bytes).
struct ScriptingiPhoneTouch
{
    int32_t m_FingerId;
    Vector2f m_Position;
    Vector2f m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
};
static_assert(sizeof(ScriptingiPhoneTouch) == 32, "the older touch record is 32 bytes");

// VorelEngine.iPhoneAccelerationEvent: the same layout as AccelerationEvent.
struct ScriptingiPhoneAccelerationEvent
{
    Vector3f m_Acceleration;
    float m_TimeDelta;
};
static_assert(sizeof(ScriptingiPhoneAccelerationEvent) == 16, "the older acceleration record is 16 bytes");
