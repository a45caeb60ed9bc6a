#include "Runtime/Animator/HumanValueNames.h"

#include "Runtime/Animator/Kinemor/Hand.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"

#include <algorithm>
#include <cstring>

namespace
{
char s_Names[kHumanValueNameCount][kHumanValueNameLength];
HumanValueHash s_Hashes[kHumanValueNameCount];

// Builds one name by bounded appends into a buffer of the entry's size, then stores it terminated.
class NameBuffer
{
public:
    NameBuffer& Add(const char* text)
    {
        const size_t used = std::strlen(m_Text);
        const size_t room = kHumanValueNameLength - 1 - used;
        std::strncat(m_Text, text, room);
        return *this;
    }
    void StoreAt(int32_t slot)
    {
        std::memcpy(s_Names[slot], m_Text, kHumanValueNameLength);
        s_Names[slot][kHumanValueNameLength - 1] = '\0';
        m_Text[0] = '\0';
    }

private:
    char m_Text[kHumanValueNameLength] = {};
};

const char* const kTransformNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                       "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                       "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
const char* const kGoalComponents[][2] = {{"T", ".x"}, {"T", ".y"}, {"T", ".z"}, {"Q", ".x"},
                                          {"Q", ".y"}, {"Q", ".z"}, {"Q", ".w"}};
const int32_t kGoalBones[] = {Kinemor::kLeftFoot, Kinemor::kRightFoot, Kinemor::kLeftHand, Kinemor::kRightHand};
} // namespace

void BuildHumanValueNames()
{
    NameBuffer buffer;
    int32_t slot = 0;
    for (const char* name : kTransformNames)
        buffer.Add(name).StoreAt(slot++);
    for (int32_t bone : kGoalBones)
        for (const auto& component : kGoalComponents)
            buffer.Add(Kinemor::BoneName(uint32_t(bone))).Add(component[0]).Add(component[1]).StoreAt(slot++);
    for (int32_t muscle = 0; muscle < Kinemor::kHumanMuscleCount; ++muscle)
        buffer.Add(Kinemor::MuscleName(uint32_t(muscle))).StoreAt(slot++);
    for (const char* side : {"LeftHand.", "RightHand."})
        for (int32_t finger = 0; finger < Kinemor::kFingerCount; ++finger)
            for (int32_t kind = 0; kind < Kinemor::kFingerMuscleKindCount; ++kind)
                buffer.Add(side)
                    .Add(Kinemor::GetFingerName(uint32_t(finger)))
                    .Add(".")
                    .Add(Kinemor::GetFingerMuscleName(uint32_t(kind)))
                    .StoreAt(slot++);
    for (int32_t j = 0; j < kHumanValueNameCount; ++j)
        s_Hashes[j] = HumanValueHash{uint32_t(j), Kinemor::ComputeCRC32(s_Names[j])};
    std::sort(s_Hashes, s_Hashes + kHumanValueNameCount,
              [](const HumanValueHash& a, const HumanValueHash& b) { return a.hash < b.hash; });
}

const char* GetHumanValueName(int32_t slot)
{
    return slot >= 0 && slot < kHumanValueNameCount ? s_Names[slot] : "";
}

const HumanValueHash* GetHumanValueHashTable()
{
    return s_Hashes;
}

int32_t FindHumanValueSlot(uint32_t hash)
{
    const HumanValueHash* begin = s_Hashes;
    const HumanValueHash* end = s_Hashes + kHumanValueNameCount;
    const HumanValueHash* found = std::lower_bound(
        begin, end, hash, [](const HumanValueHash& entry, uint32_t value) { return entry.hash < value; });
    return found != end && found->hash == hash && s_Names[found->index][0] ? int32_t(found->index) : -1;
}
