#pragma once

// An animator's two binding sets over the objects below its avatar root. The avatar bindings say
// which transform plays each skeleton node (or, for an animator whose skeleton transforms were
// removed, which direct children stay exposed and which pose node drives each); the controller
// bindings bind every value of the controller's set bindings to a transform or property of this
// animator and carry the evaluation constant the runtime evaluates against. Transforms are
// matched once, at creation, by path hash; the per-frame writers follow pointers and indices.
// Every bound object holds one destroy listener of its set, which unbinds it. Main thread only;
// the evaluation constant is read by worker jobs while the main thread leaves it alone.

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AvatarConstant.h"
#include "Runtime/Animator/ControllerConstant.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

class Transform;

namespace AnimatorBindings
{
struct ExposedTransform
{
    Transform* m_Transform = nullptr;
    int32_t m_SkeletonIndex = -1; // the node of the transform's own name
    int32_t m_PoseIndex = -1;     // the pose node that places it (a skinned mesh's root bone)
};

struct AvatarBindings
{
    uint32_t m_TransformCount = 0; // skeleton nodes; 0 without a hierarchy
    Transform** m_Transforms = nullptr;
    uint32_t m_ChangedMask = 0; // 3 when any node is bound
    uint32_t m_ExposedCount = 0;
    ExposedTransform* m_Exposed = nullptr;
};

// The value indices of the curves that drive the animator's root itself; -1 each when none.
struct BoundTransform
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
    bool HasBoundCurves() const { return m_PositionIndex != -1 || m_RotationIndex != -1 || m_ScaleIndex != -1; }
};

struct SkeletonBinding
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// What the runtime evaluates against: the set's dynamic values without the constant tail that is
// never written, their defaults, the node of every transform value, and per layer whether it
// moves the root-motion node.
struct EvaluationConstant
{
    Kinemor::ValueArrayConstant* m_DynamicValuesConstant = nullptr;
    Kinemor::ValueArray* m_DynamicValuesDefault = nullptr;
    uint32_t m_SkeletonBindingCount = 0;
    SkeletonBinding* m_SkeletonBindings = nullptr; // per skeleton node; null without skeleton
    uint32_t m_LayerCount = 0;
    bool* m_RootMotionLayerMask = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
};

struct ControllerBindings
{
    uint32_t m_TransformCurveCount = 0;
    AnimatorBoundCurve* m_TransformCurves = nullptr; // kind = attribute (1, 2, 3), target = the transform
    uint32_t m_FloatCurveCount = 0;
    AnimatorBoundCurve* m_FloatCurves = nullptr;
    uint32_t m_IntegerCurveCount = 0;
    AnimatorBoundCurve* m_IntegerCurves = nullptr;
    uint32_t m_ChangedMask = 0;
    EvaluationConstant* m_EvaluationConstant = nullptr;
    bool m_AllTransformsAnimated = false;
    BoundTransform m_RootTransform;
};

// Null when the allocator refuses (nothing kept).
AvatarBindings* CreateAvatarBindingsWithHierarchy(Transform& root, const AvatarConstant& avatar,
                                                  Kinemor::memory::Allocator& allocator);
AvatarBindings* CreateAvatarBindingsWithoutHierarchy(Transform& root, const AvatarConstant& avatar,
                                                     Kinemor::memory::Allocator& allocator);
void DestroyAvatarBindings(AvatarBindings* bindings, Kinemor::memory::Allocator& allocator);

ControllerBindings* CreateControllerBindingsWithHierarchy(const AnimationSetBindings& set, Transform& root,
                                                          const AvatarConstant& avatar,
                                                          const ControllerConstant& controller,
                                                          Kinemor::memory::Allocator& allocator);
ControllerBindings* CreateControllerBindingsWithoutHierarchy(const AnimationSetBindings& set, Transform& root,
                                                             const AvatarConstant& avatar,
                                                             const ControllerConstant& controller,
                                                             Kinemor::memory::Allocator& allocator);
void DestroyControllerBindings(ControllerBindings* bindings, Kinemor::memory::Allocator& allocator);

// Removes the destroy listeners (the set stays as it is).
void UnregisterAvatarEvents(AvatarBindings& bindings);
void UnregisterControllerEvents(ControllerBindings& bindings);

// The per-frame writers. Rotations are normalised; one of squared length below 1e-12 writes the
// identity. SetTransformValues and SetTransformsFromSkeletonPose send no notification.
void SetTransformValues(const AnimatorBoundCurve* curves, uint32_t count, const Kinemor::ValueArray& values,
                        const Transform* excluded);
void SetRootTransformValues(const BoundTransform& bound, const Kinemor::ValueArray& values, Transform& root);
void SetGenericFloatValues(const ControllerBindings& bindings, const Kinemor::ValueArray& values);
void SetGenericPPtrValues(const ControllerBindings& bindings, const Kinemor::ValueArray& values);
void SetTransformsFromSkeletonPose(const AvatarBindings& bindings, const Kinemor::SkeletonPose& localPose);
void SetExposedTransformsFromGlobalPose(const AvatarBindings& bindings, const Kinemor::SkeletonPose& globalPose);
void NotifyTransformsChanged(Transform& root, const ControllerBindings& controller, const AvatarBindings& avatar,
                             bool hasHierarchy);
} // namespace AnimatorBindings

// The avatar skeleton pose from animated values: every node from firstNode on that is no human
// bone (reverseIndex null, or its entry -1) takes each channel from its value, or from the default
// pose where the binding table has no value for it.
void SkeletonPoseFromValues(const Kinemor::Skeleton& skeleton, const Kinemor::SkeletonPose& defaultPose,
                            const Kinemor::ValueArray& values, const AnimatorBindings::SkeletonBinding* bindings,
                            Kinemor::SkeletonPose& out, const int32_t* reverseIndex, uint32_t firstNode);
// The reverse: only the channels the binding table names are written.
void ValuesFromSkeletonPose(const Kinemor::Skeleton& skeleton, const Kinemor::SkeletonPose& pose,
                            const AnimatorBindings::SkeletonBinding* bindings, Kinemor::ValueArray& values);

// The transform at or below start that best holds the skeleton (by path with a hierarchy, by the
// children's names without); the first of equal candidates in pre-order; null when none matches.
Transform* FindAvatarRoot(const Kinemor::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& start, bool hasHierarchy);
