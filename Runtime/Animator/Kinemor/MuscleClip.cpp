#include "Runtime/Animator/Kinemor/MuscleClip.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <cstdio>

namespace Kinemor
{
ClipMuscleConstant::ClipMuscleConstant()
{
    for (int32_t& index : m_IndexArray)
        index = -1;
}

uint64_t GetClipCurveCount(const Clip& clip)
{
    return uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataCount;
}

bool StreamedCurveCountFitsItsData(const StreamedClip& clip)
{
    const uint32_t keyWords = 5;
    return clip.curveCount <= clip.dataCount / keyWords;
}

size_t ClipMuscleConstant::RepairAfterRead()
{
    const Clip* clip = m_Clip.Get();
    if (clip && !StreamedCurveCountFitsItsData(clip->m_StreamedClip))
        return 0; // a damaged curve count: the clip's owner refuses the clip
    const uint64_t curves = clip ? GetClipCurveCount(*clip) : 0;
    size_t changed = 0;
    for (int32_t& index : m_IndexArray)
        if (index < -1 || (index >= 0 && uint64_t(index) >= curves))
        {
            index = -1;
            ++changed;
        }
    char message[200];
    if (changed)
    {
        std::snprintf(message, sizeof(message),
                      "Muscle clip: %zu humanoid index entries name no curve value of the clip's %llu and were cleared",
                      changed, static_cast<unsigned long long>(curves));
        VOREL_WARNING(message);
    }
    if (m_ValueArrayDeltaCount < curves)
    {
        std::snprintf(message, sizeof(message),
                      "Muscle clip: %u value deltas for %llu curve values; the missing ones read as (0, 0)",
                      m_ValueArrayDeltaCount, static_cast<unsigned long long>(curves));
        VOREL_WARNING(message);
    }
    return changed;
}
} // namespace Kinemor
