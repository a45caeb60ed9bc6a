#pragma once

// Blending of value arrays, as the animator's passes combine sampled clip values, layers and
// additive clips. Every operation touches only the entries whose mask byte is set and treats each
// kind by its own rule: floats and positions linearly, quaternions as rotations (sign-aligned sums,
// refined normalisation), scales multiplicatively (weighted powers of the magnitudes, the sign of
// the last factor), integers by choice. Booleans are never touched. All arrays and masks of one
// call come from one constant; nothing is allocated.

#include "Runtime/Animator/Kinemor/ValueArray.h"

#include <cstdint>

namespace Kinemor
{
// The weighted blend of count inputs into output (which must not be one of them). With defaults
// and a weight sum W below 1, the defaults take the share 1 - W. Integers come from the input of the
// largest weight (the first of equal ones).
void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask);

// One layer blended into output over the layer's counts: for each entry the layer mask selects,
// over the base value while the entry's unwritten byte is set (then cleared), else over output's
// own value; additive adds the weighted layer, override moves toward it (and copies it at weight 1
// or more).
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& unwrittenMask);

// values minus reference in place: differences, conj(r)·v, v / r per lane; integers unchanged.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);

// values plus weight times the difference of a over b in place; integers unchanged.
void ValueArrayAddWeightedDelta(const ValueArray& a, const ValueArray& b, ValueArray& values, float weight,
                                const ValueArrayMask& mask);
} // namespace Kinemor
