#include "Runtime/Animator/AnimatorClasses.h"

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/HumanValueNames.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"

namespace
{
void RegisterImplementations()
{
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
    HumanTrait::InitializeNames();
    BuildHumanValueNames();
    AddModuleClassRegistrationHook(&RegisterImplementations);
}
