#pragma once

// The root-motion record of "OnAnimatorMoveBuiltin" (parameter kMessageParamAnimatorMove): the
// animator fills it once per frame; the receiver that moves the body marks it applied.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight;
    bool didApply;
};
