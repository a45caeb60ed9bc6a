#pragma once

// One clip's sampled curves turned into an animator's dynamic values through the clip's slot of
// the controller's set: every value the clip drives is written and marked in the clip mask, the
// others take their defaults. Inside one animator's evaluation; nothing is allocated.

#include "Runtime/Animator/AnimatorRuntime.h"

// An object-reference value takes the slot's integer table entry its curve selects; a selection
// outside the table or not finite keeps the default value.
void ValuesFromClip(const Kinemor::ValueArray& defaults, const Kinemor::ClipOutput& sampled,
                    const AnimationSetEntry& slot, int32_t integerStride, Kinemor::ValueArray& out,
                    Kinemor::ValueArrayMask& clipMask);
// The start and stop values of every masked position, rotation, scale and float value from the
// clip's per-curve start and stop values; a curve past them reads (0, 0).
void ValueDeltasFromClip(const Kinemor::ClipMuscleConstant& clip, const AnimationSetEntry& slot,
                         const Kinemor::ValueArrayMask& clipMask, Kinemor::ValueArray& start, Kinemor::ValueArray& stop);
