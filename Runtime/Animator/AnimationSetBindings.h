#pragma once

// The controller-wide table of distinct animated values. Create merges the bindings of every clip
// a controller plays into one ordered set (transforms first, animated before constant), gives each
// clip a map from those values to its own curve numbers and completes the controller's
// AnimationSet (dynamic values constant, per-layer value masks, parameter remap, gravity weight
// index, clip slots). Built once per controller and read-only after: every animator of the
// controller shares it. Main thread (or the loading thread); the result is only read afterwards.

#include "Runtime/Animator/AnimatorRuntime.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class AnimationClip;

// A transform binding: path hash and attribute (1 position, 2 rotation, 3 scale).
struct TransformBinding
{
    uint32_t m_Path = 0;
    uint32_t m_Attribute = 0;
};

struct AnimationSetBindings
{
    uint32_t m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_IntegerBindingCount = 0; // object-reference curves
    GenericBinding* m_IntegerBindings = nullptr;
    uint32_t m_AnimatedTransformCount = 0; // the first this many transform bindings are animated
    uint32_t m_TransformBindingCount = 0;
    TransformBinding* m_TransformBindings = nullptr;
    uint32_t m_ConstantValueCount = 0; // floats: 3 per constant position or scale, 4 per rotation
    float* m_ConstantValues = nullptr;
    AnimationSet* m_AnimationSet = nullptr;

    // Null when the constant is null or the allocator refuses (nothing kept). Clips that do not
    // resolve, have no muscle clip, or lie past the list keep their slots without curves; a clip
    // whose bindings name more curves than it holds takes part with the bindings it holds (one
    // warning).
    static AnimationSetBindings* Create(const ControllerConstant* controller, const std::vector<PPtr<AnimationClip>>& clips,
                                        Kinemor::memory::Allocator& allocator);
    static void Destroy(AnimationSetBindings* bindings, Kinemor::memory::Allocator& allocator);
};

// Class 95 curves of custom type 8 take no part in an animator's values.
bool IsSkippedAnimatorBinding(const GenericBinding& binding);
// The number of curves a binding covers: 4 for a rotation, 3 for a position or scale, else 1.
uint32_t GetBindingCurveWidth(const GenericBinding& binding);
