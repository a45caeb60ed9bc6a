#include "Runtime/Animator/AnimatorClasses.h"

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"

namespace
{
void RegisterImplementations()
{
    // The controllers' base before the controller.
    if (!HasClassImplementation(RuntimeAnimatorController::kClassID))
        RegisterClassImplementation(RuntimeAnimatorController::GetClassImplementation());
    if (!HasClassImplementation(AnimatorController::kClassID))
        RegisterClassImplementation(AnimatorController::GetClassImplementation());
    // Its base (Behaviour) comes with the object model's classes.
    if (!HasClassImplementation(Animator::kClassID))
        RegisterClassImplementation(Animator::GetClassImplementation());
    if (!HasClassImplementation(AnimatorOverrideController::kClassID))
        RegisterClassImplementation(AnimatorOverrideController::GetClassImplementation());
    if (!HasClassImplementation(Avatar::kClassID))
        RegisterClassImplementation(Avatar::GetClassImplementation());
}
} // namespace

void RegisterAnimatorClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    // Older avatar constants named the avatar skeleton and its pose as the human's fields are named.
    RegisterSerializedFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterSerializedFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
    // Older controller constants named their layers human layers, and states their path ID m_ID.
    RegisterSerializedFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterSerializedFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterSerializedFieldRename("StateConstant", "m_ID", "m_PathID");
    AddModuleClassRegistrationHook(&RegisterImplementations);
}
