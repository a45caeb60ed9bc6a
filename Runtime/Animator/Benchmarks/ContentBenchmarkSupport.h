#pragma once

// Assets of the component rows made from content description lines, as the content builder makes
// them.

#include "Runtime/Objects/Object.h"
#include "Tools/DataBuilder/AnimationContent.h"
#include "Tools/DataBuilder/AnimatorContent.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <string>
#include <vector>

// An asset of class T produced, reset, filled from the lines and awakened; every reference in the
// lines resolves to the object of instance ID target.
template<class T>
T* MakeAssetFromLines(const std::string& lines, int32_t target)
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemAnimation, kCreateObjectDefault));
    object->Reset();
    const std::vector<DataFieldAssignment> assignments = ParseAssignmentLines(lines);
    int line = 0;
    std::string error;
    auto resolve = [target](const std::string&, int32_t, const std::string&, int32_t& id, std::string&) {
        id = target;
        return true;
    };
    if (T::kClassID == ClassID::AnimationClip)
        ApplyAnimationContent(*object, assignments, resolve, line, error);
    ApplyAnimatorContent(*object, assignments, resolve, line, error);
    object->AfterLoad(kAwakeDefault);
    return object;
}
