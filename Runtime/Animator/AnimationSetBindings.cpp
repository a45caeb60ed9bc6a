#include "Runtime/Animator/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

using namespace Kinemor;
using Kinemor::memory::Allocator;
using Kinemor::memory::NewArray;

static_assert(sizeof(PPtr<Object>) == sizeof(int32_t), "a clip's object-reference table is one instance ID per entry");

namespace
{
const uint16_t kTransformClass = 4;
const uint16_t kAnimatorClass = 95;
const uint8_t kSkippedCustomType = 8;
const uint32_t kGravityWeightID = 0x7D7FBE84u; // crc32("GravityWeight")

bool IsTransform(const GenericBinding& b)
{
    return b.classID == kTransformClass;
}

// The merge order: transforms first (attribute, then path); the others by class, isPPtrCurve,
// custom type, path, script, attribute.
struct BindingOrder
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        const bool at = IsTransform(a), bt = IsTransform(b);
        if (at != bt)
            return at;
        if (at)
            return a.attribute != b.attribute ? a.attribute < b.attribute : a.path < b.path;
        if (a.classID != b.classID)
            return int32_t(a.classID) < int32_t(b.classID);
        if (a.isPPtrCurve != b.isPPtrCurve)
            return a.isPPtrCurve < b.isPPtrCurve;
        if (a.customType != b.customType)
            return a.customType < b.customType;
        if (a.path != b.path)
            return a.path < b.path;
        if (a.script.GetInstanceID() != b.script.GetInstanceID())
            return a.script.GetInstanceID() < b.script.GetInstanceID();
        return a.attribute < b.attribute;
    }
};

enum MergeState
{
    kUnseen,
    kConstant,
    kAnimated
};

enum KindSlot
{
    kPositionSlot,
    kRotationSlot,
    kScaleSlot,
    kFloatSlot,
    kIntegerSlot,
    kSlotCount,
    kNoSlot = -1
};

struct MergeEntry
{
    MergeState m_State = kUnseen;
    float m_Values[4] = {0, 0, 0, 0};
    int m_Slot = kNoSlot;
    int32_t m_Index = -1;
    uint32_t m_Width = 1;
};

typedef std::map<GenericBinding, MergeEntry, BindingOrder> MergeSet;

int SlotOf(const GenericBinding& b)
{
    if (IsTransform(b))
        return b.attribute == 1 ? kPositionSlot : b.attribute == 2 ? kRotationSlot : kScaleSlot;
    if (IsSkippedAnimatorBinding(b))
        return kNoSlot;
    return b.isPPtrCurve ? kIntegerSlot : kFloatSlot;
}

// What one clip brings to the merge: its bindings as far as its curves hold them.
struct ClipSource
{
    const ClipMuscleConstant* m_Muscle = nullptr;
    const GenericBinding* m_Bindings = nullptr;
    uint32_t m_BindingCount = 0;
    uint32_t m_StreamedAndDense = 0;
    const float* m_Constants = nullptr;
};
} // namespace

bool IsSkippedAnimatorBinding(const GenericBinding& binding)
{
    return binding.classID == kAnimatorClass && binding.customType == kSkippedCustomType;
}

uint32_t GetBindingCurveWidth(const GenericBinding& binding)
{
    if (!IsTransform(binding))
        return 1;
    return binding.attribute == 2 ? 4 : 3;
}

AnimationSetBindings* AnimationSetBindings::Create(const ControllerConstant* controller,
                                                   const std::vector<PPtr<AnimationClip>>& clips,
                                                   Allocator& allocator)
{
    if (!controller)
        return nullptr;
    AnimationSet* set = CreateAnimationSet(*controller, allocator);
    if (!set)
        return nullptr;
    set->m_IntegerStride = 4;
    AnimationSetBindings* result = nullptr;
    auto fail = [&]() {
        DestroyAnimationSet(set, allocator);
        if (result)
            Destroy(result, allocator); // its set is the one just destroyed: detach first
        return nullptr;
    };

    // Clip slots, with one running clip index over the layers' slots in leaf order.
    std::vector<AnimationSetEntry*> slots;
    std::vector<ClipSource> sources;
    for (uint32_t l = 0; l < set->m_LayerCount; ++l)
        for (uint32_t c = 0; c < set->m_ClipCount[l]; ++c)
        {
            const size_t k = slots.size();
            AnimationSetEntry& entry = set->m_ClipArray[l][c];
            entry.m_ClipIndex = int32_t(k);
            slots.push_back(&entry);
            ClipSource source;
            AnimationClip* clip = k < clips.size() ? clips[k].Get() : nullptr;
            const ClipMuscleConstant* muscle = clip ? clip->GetMuscleClip() : nullptr;
            const Clip* curves = muscle ? muscle->m_Clip.Get() : nullptr;
            if (curves)
            {
                entry.m_Clip = muscle;
                entry.m_HumanPlan = MakeHumanClipPlan(*muscle);
                const AnimationClipBindingConstant& constant = clip->GetBindingConstant();
                entry.m_IntegerTable =
                    constant.pptrCurveMapping.empty()
                        ? nullptr
                        : reinterpret_cast<const int32_t*>(constant.pptrCurveMapping.data());
                entry.m_IntegerTableCount = entry.m_IntegerTable ? uint32_t(constant.pptrCurveMapping.size()) : 0;
                source.m_Muscle = muscle;
                source.m_Bindings = constant.genericBindings.data();
                source.m_StreamedAndDense = curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount;
                source.m_Constants = curves->m_ConstantClip.data.Get();
                // Only the bindings whose curves the clip holds.
                const uint64_t available = GetClipCurveCount(*curves);
                uint64_t n = 0;
                uint32_t held = 0;
                for (const GenericBinding& binding : constant.genericBindings)
                {
                    const uint32_t w = GetBindingCurveWidth(binding);
                    if (n + w > available)
                        break;
                    n += w;
                    ++held;
                }
                if (held < constant.genericBindings.size())
                    VOREL_WARNING_OBJECT(std::string("Animation clip '") + clip->GetName() + "' names " +
                                             std::to_string(constant.genericBindings.size()) +
                                             " bindings but holds curves for " + std::to_string(held) +
                                             ": the others are not animated",
                                         clip->GetInstanceID());
                source.m_BindingCount = held;
            }
            sources.push_back(source);
        }

    // Merge.
    MergeSet merged;
    for (const ClipSource& source : sources)
    {
        uint32_t n = 0;
        for (uint32_t b = 0; b < source.m_BindingCount; ++b)
        {
            const GenericBinding& binding = source.m_Bindings[b];
            const uint32_t w = GetBindingCurveWidth(binding);
            MergeEntry& entry = merged[binding];
            if (IsTransform(binding) && n >= source.m_StreamedAndDense)
            {
                const float* values = source.m_Constants + (n - source.m_StreamedAndDense);
                if (entry.m_State == kUnseen)
                {
                    std::memcpy(entry.m_Values, values, w * sizeof(float));
                    entry.m_State = kConstant;
                }
                else if (entry.m_State == kConstant && std::memcmp(entry.m_Values, values, w * sizeof(float)) != 0)
                    entry.m_State = kAnimated;
            }
            else
                entry.m_State = kAnimated;
            n += w;
        }
    }

    // Order (animated, then constant) and classify.
    std::vector<std::pair<const GenericBinding*, MergeEntry*>> listed;
    listed.reserve(merged.size());
    for (int pass = 0; pass < 2; ++pass)
        for (MergeSet::value_type& item : merged)
            if ((item.second.m_State == kAnimated) == (pass == 0))
                listed.emplace_back(&item.first, &item.second);
    int32_t counters[kSlotCount] = {0, 0, 0, 0, 0};
    uint32_t transforms = 0, floats = 0, integers = 0, constantValues = 0;
    for (auto& item : listed)
    {
        MergeEntry& entry = *item.second;
        entry.m_Slot = SlotOf(*item.first);
        entry.m_Width = GetBindingCurveWidth(*item.first);
        entry.m_Index = entry.m_Slot == kNoSlot ? -1 : counters[entry.m_Slot]++;
        if (IsTransform(*item.first))
        {
            ++transforms;
            if (entry.m_State != kAnimated)
                constantValues += entry.m_Slot == kRotationSlot ? 4 : 3;
        }
        else if (entry.m_Slot == kFloatSlot)
            ++floats;
        else if (entry.m_Slot == kIntegerSlot)
            ++integers;
    }

    result = memory::New<AnimationSetBindings>(allocator);
    if (!result)
        return fail();
    result->m_FloatBindings = NewArray<GenericBinding>(allocator, floats);
    result->m_IntegerBindings = NewArray<GenericBinding>(allocator, integers);
    result->m_TransformBindings = NewArray<TransformBinding>(allocator, transforms);
    result->m_ConstantValues = NewArray<float>(allocator, constantValues);
    if ((floats && !result->m_FloatBindings) || (integers && !result->m_IntegerBindings) ||
        (transforms && !result->m_TransformBindings) || (constantValues && !result->m_ConstantValues))
        return fail();
    for (auto& item : listed)
    {
        const GenericBinding& binding = *item.first;
        const MergeEntry& entry = *item.second;
        if (IsTransform(binding))
        {
            result->m_TransformBindings[result->m_TransformBindingCount++] = TransformBinding{binding.path,
                                                                                              binding.attribute};
            if (entry.m_State == kAnimated)
                result->m_AnimatedTransformCount = result->m_TransformBindingCount;
            else
            {
                const uint32_t width = entry.m_Slot == kRotationSlot ? 4 : 3;
                std::memcpy(result->m_ConstantValues + result->m_ConstantValueCount, entry.m_Values,
                            width * sizeof(float));
                result->m_ConstantValueCount += width;
            }
        }
        else if (entry.m_Slot == kFloatSlot)
            result->m_FloatBindings[result->m_FloatBindingCount++] = binding;
        else if (entry.m_Slot == kIntegerSlot)
            result->m_IntegerBindings[result->m_IntegerBindingCount++] = binding;
    }

    // Clip maps.
    for (size_t k = 0; k < slots.size(); ++k)
    {
        const ClipSource& source = sources[k];
        if (!source.m_Muscle)
            continue;
        AnimationSetEntry& slot = *slots[k];
        int32_t** lists[kSlotCount] = {&slot.m_PositionBindings, &slot.m_RotationBindings, &slot.m_ScaleBindings,
                                       &slot.m_FloatBindings, &slot.m_IntegerBindings};
        for (int kind = 0; kind < kSlotCount; ++kind)
        {
            if (!counters[kind])
                continue;
            if (!(*lists[kind] = NewArray<int32_t>(allocator, uint32_t(counters[kind]))))
                return fail();
            std::fill(*lists[kind], *lists[kind] + counters[kind], -1);
        }
        uint32_t n = 0, lastAnimated = 0;
        for (uint32_t b = 0; b < source.m_BindingCount; ++b)
        {
            const MergeEntry& entry = merged.find(source.m_Bindings[b])->second;
            if (entry.m_Slot != kNoSlot)
                (*lists[entry.m_Slot])[entry.m_Index] = int32_t(n);
            n += entry.m_Width;
            if (entry.m_State == kAnimated)
                lastAnimated = n;
        }
        uint32_t bound = lastAnimated;
        for (int32_t index : source.m_Muscle->m_IndexArray)
            if (index >= 0)
                bound = std::max(bound, uint32_t(index) + 1);
        // A slot naming a curve past the clip's own cannot make an animator sample (and allocate
        // for) more curves than the clip holds.
        const uint64_t held = GetClipCurveCount(*source.m_Muscle->m_Clip.Get());
        slot.m_BoundCurveCount = uint32_t(std::min<uint64_t>(bound, held));
    }

    // The dynamic values constant: floats, integers, then transforms.
    const uint32_t valueCount = floats + integers + transforms;
    ValueArrayConstant* values = memory::New<ValueArrayConstant>(allocator);
    if (!values)
        return fail();
    set->m_DynamicValuesConstant = values;
    if (valueCount)
    {
        ValueConstant* records = AllocateValueConstantArray(allocator, valueCount, 4);
        if (!records)
            return fail();
        values->m_Count = valueCount;
        values->m_ValueArray.Set(records);
        uint32_t v = 0;
        for (uint32_t i = 0; i < floats; ++i, ++v)
            records[v] = ValueConstant{result->m_FloatBindings[i].attribute, 0, kFloatType, i};
        for (uint32_t i = 0; i < integers; ++i, ++v)
            records[v] = ValueConstant{result->m_IntegerBindings[i].attribute, 0, kInt32Type, i};
        uint32_t perType[3] = {0, 0, 0};
        for (uint32_t i = 0; i < transforms; ++i, ++v)
        {
            const TransformBinding& t = result->m_TransformBindings[i];
            const uint32_t slot = t.m_Attribute == 1 ? 0 : t.m_Attribute == 2 ? 1 : 2;
            const uint32_t type = slot == 0 ? kPositionType : slot == 1 ? kQuaternionType : kScaleType;
            records[v] = ValueConstant{t.m_Path, 0, type, perType[slot]++};
        }
    }

    // Layer value masks.
    if (set->m_LayerCount)
    {
        if (!(set->m_LayerValueMasks = NewArray<ValueArrayMask*>(allocator, set->m_LayerCount)))
            return fail();
        for (uint32_t l = 0; l < set->m_LayerCount; ++l)
        {
            ValueArrayMask* mask = CreateValueArrayMask(*values, allocator);
            if (!mask)
                return fail();
            set->m_LayerValueMasks[l] = mask;
            const LayerConstant* layer = controller->m_LayerArray.Get()[l].Get();
            const SkeletonMask* skeletonMask = layer ? layer->m_SkeletonMask.Get() : nullptr;
            const bool everything = !skeletonMask || skeletonMask->m_Count == 0;
            for (uint32_t i = 0; i < values->m_Count; ++i)
            {
                const ValueConstant& value = values->m_ValueArray.Get()[i];
                bool included = everything || value.m_Type == kFloatType;
                for (uint32_t e = 0; !included && e < skeletonMask->m_Count; ++e)
                {
                    const SkeletonMaskElement& element = skeletonMask->m_Data.Get()[e];
                    included = element.m_PathHash == value.m_ID && element.m_Weight > 0.0f;
                }
                uint8_t* part = nullptr;
                switch (value.m_Type)
                {
                    case kFloatType: part = mask->m_FloatValues.Get(); break;
                    case kInt32Type: part = mask->m_IntValues.Get(); break;
                    case kPositionType: part = mask->m_PositionValues.Get(); break;
                    case kQuaternionType: part = mask->m_QuaternionValues.Get(); break;
                    case kScaleType: part = mask->m_ScaleValues.Get(); break;
                    default: break;
                }
                if (part)
                    part[value.m_Index] = included ? 1 : 0;
            }
        }
    }

    // Parameter remap: class-95 float curves drive the parameter of their attribute's hash.
    const ValueArrayConstant* parameters = controller->m_Values.Get();
    for (uint32_t i = 0; i < floats; ++i)
    {
        const GenericBinding& binding = result->m_FloatBindings[i];
        if (binding.classID != kAnimatorClass)
            continue;
        const int32_t parameter = ValueArrayConstant::FindValueIndex(parameters, binding.attribute);
        if (parameter >= 0 && uint32_t(parameter) < set->m_ParameterCount)
            set->m_ParameterRemap[parameter] = int32_t(i);
    }

    const int32_t gravity = ValueArrayConstant::FindValueIndex(values, kGravityWeightID);
    set->m_GravityWeightIndex = gravity >= 0 ? int32_t(values->m_ValueArray.Get()[gravity].m_Index) : -1;
    result->m_AnimationSet = set;
    return result;
}

void AnimationSetBindings::Destroy(AnimationSetBindings* bindings, Allocator& allocator)
{
    if (!bindings)
        return;
    allocator.Deallocate(bindings->m_FloatBindings);
    allocator.Deallocate(bindings->m_IntegerBindings);
    allocator.Deallocate(bindings->m_TransformBindings);
    allocator.Deallocate(bindings->m_ConstantValues);
    DestroyAnimationSet(bindings->m_AnimationSet, allocator);
    allocator.Deallocate(bindings);
}
