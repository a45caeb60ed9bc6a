#pragma once

// Maps a play time into a clip's range by wrap mode (the clip's and the states' WrapMode values):
// 1 and 8 clamp, 2 repeats, 4 goes back and forth; 0 and any other value leave the time as it is.
// A time inside [start, stop) is returned unchanged whatever the mode.

#include <cmath>

enum AnimationWrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8
};

inline float WrapTime(float t, float start, float stop, int mode)
{
    if (mode == kWrapOnce || mode == kWrapClampForever)
    {
        if (t >= stop)
            return stop;
        if (t < start)
            return start;
    }
    if (t >= start && t < stop)
        return t;
    if (mode != kWrapLoop && mode != kWrapPingPong)
        return t;
    const float d = t - start;
    const float length = stop - start;
    // A range without length (or not finite) has no cycle to divide by: its one pose is at start.
    if (!(length > 0.0f) || !std::isfinite(length))
        return start;
    if (mode == kWrapLoop)
        return start + d - length * std::floor(d / length);
    return start + (length - std::fabs(d - 2.0f * length * std::floor(d / (2.0f * length)) - length));
}
