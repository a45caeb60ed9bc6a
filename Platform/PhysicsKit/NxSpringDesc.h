#pragma once

#include "Platform/PhysicsKit/NxFoundation.h"

// A spring: force = spring * (target - position) - damper * velocity.
struct NxSpringDesc
{
    NxReal spring = 0;
    NxReal damper = 0;
    NxReal targetValue = 0;
    NxSpringDesc() = default;
    NxSpringDesc(NxReal s, NxReal d, NxReal t) : spring(s), damper(d), targetValue(t) {}
    void setToDefault() { *this = NxSpringDesc(); }
    // Finite, spring and damper not negative.
    bool isValid() const;
};
