#include "Runtime/Animator/AnimatorBindings.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Kinemor;
using Kinemor::memory::Allocator;
using Kinemor::memory::NewArray;

namespace AnimatorBindings
{
namespace
{
// Constant transform values closer to the scene than this are never written.
const float kConstantTolerance = 1e-5f;
// After-load mode of a property written by an animator.
const AwakeFromLoadMode kAnimatorAfterLoad = AwakeFromLoadMode(16);

struct PathEntry
{
    uint32_t m_Path = 0;
    Transform* m_Transform = nullptr;
    int32_t m_Node = -1;
};

int32_t FindNameIndex(const AvatarConstant& avatar, uint32_t id)
{
    const uint32_t* names = avatar.m_SkeletonNameIDArray.Get();
    for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
        if (names[i] == id)
            return int32_t(i);
    return -1;
}

const Skeleton* AvatarSkeleton(const AvatarConstant& avatar)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    return skeleton && skeleton->m_Count ? skeleton : nullptr;
}

int32_t SkeletonNode(const AvatarConstant& avatar, uint32_t path)
{
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton ? FindIndexInArray(*skeleton, path) : -1;
}

// The subtree of root in pre-order with the path hash of each transform relative to root (the
// root's own is 0), matched to a node by path (with a hierarchy) or by name (without).
std::vector<PathEntry> CollectPathEntries(Transform& root, const AvatarConstant& avatar, bool byPath)
{
    std::vector<PathEntry> entries;
    std::vector<std::pair<Transform*, std::string>> stack;
    stack.emplace_back(&root, std::string());
    size_t budget = Transform::GetWalkLimit();
    while (!stack.empty() && budget-- > 0)
    {
        std::pair<Transform*, std::string> at = std::move(stack.back());
        stack.pop_back();
        PathEntry entry;
        entry.m_Transform = at.first;
        entry.m_Path = at.first == &root ? 0u : ComputeBindingHash(at.second);
        entry.m_Node = byPath ? SkeletonNode(avatar, entry.m_Path) : FindNameIndex(avatar, entry.m_Path);
        entries.push_back(entry);
        for (int c = at.first->GetChildrenCount() - 1; c >= 0; --c)
            if (Transform* child = at.first->GetChild(c))
            {
                const std::string name = child->GetName();
                stack.emplace_back(child, at.second.empty() ? name : at.second + "/" + name);
            }
    }
    return entries;
}

const PathEntry* FindEntry(const std::vector<PathEntry>& entries, uint32_t path)
{
    for (const PathEntry& entry : entries)
        if (entry.m_Path == path)
            return &entry;
    return nullptr;
}

const PathEntry* FindEntryOfNode(const std::vector<PathEntry>& entries, int32_t node)
{
    if (node < 0)
        return nullptr;
    for (const PathEntry& entry : entries)
        if (entry.m_Node == node)
            return &entry;
    return nullptr;
}

// Normalised; the identity for a quaternion of (almost) no length, where the reciprocal square
// root would give NaN. Forced inline: it is the writers' inner step (a call per rotation cost a
// third of a write).
[[gnu::always_inline]] inline Quaternionf NormalizedRotation(const float4& q)
{
    const float square = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(square >= 1e-12f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(square);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

void ListenTo(Object* object, EventCallback callback, void* set)
{
    if (object && !EventList::HasEventCallback(*object, callback, set))
        EventList::AddEventCallback(*object, callback, set);
}

void StopListening(Object* object, EventCallback callback, void* set)
{
    if (object && EventList::HasEventCallback(*object, callback, set))
        EventList::RemoveEventCallback(*object, callback, set);
}

void AvatarObjectEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kEventWillDestroy)
        return;
    AvatarBindings& bindings = *static_cast<AvatarBindings*>(userData);
    for (uint32_t i = 0; i < bindings.m_TransformCount; ++i)
        if (bindings.m_Transforms[i] == sender)
            bindings.m_Transforms[i] = nullptr;
    for (uint32_t i = 0; i < bindings.m_ExposedCount; ++i)
        if (bindings.m_Exposed[i].m_Transform == sender)
            bindings.m_Exposed[i].m_Transform = nullptr;
}

void ZeroCurvesOf(AnimatorBoundCurve* curves, uint32_t count, Object* object)
{
    for (uint32_t i = 0; i < count; ++i)
        if (curves[i].targetObject == object)
            curves[i] = AnimatorBoundCurve();
}

void ControllerObjectEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kEventWillDestroy)
        return;
    ControllerBindings& bindings = *static_cast<ControllerBindings*>(userData);
    ZeroCurvesOf(bindings.m_TransformCurves, bindings.m_TransformCurveCount, sender);
    ZeroCurvesOf(bindings.m_FloatCurves, bindings.m_FloatCurveCount, sender);
    ZeroCurvesOf(bindings.m_IntegerCurves, bindings.m_IntegerCurveCount, sender);
}

// The scene value a constant transform binding is compared with: the bound transform's local
// value (with a hierarchy) or the avatar's reference pose at the node of the path (without).
bool SceneValue(const TransformBinding& binding, const PathEntry* entry, const AvatarConstant& avatar, bool hierarchy,
                float out[4])
{
    if (hierarchy)
    {
        if (!entry || !entry->m_Transform)
            return false;
        const Transform& t = *entry->m_Transform;
        if (binding.m_Attribute == 1)
            std::memcpy(out, &t.GetLocalPosition(), 3 * sizeof(float));
        else if (binding.m_Attribute == 2)
            std::memcpy(out, &t.GetLocalRotation(), 4 * sizeof(float));
        else
            std::memcpy(out, &t.GetLocalScale(), 3 * sizeof(float));
        return true;
    }
    const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    const int32_t node = SkeletonNode(avatar, binding.m_Path);
    if (!pose || node < 0 || uint32_t(node) >= pose->m_Count)
        return false;
    const xform& x = pose->m_X.Get()[node];
    const float4& v = binding.m_Attribute == 1 ? x.t : binding.m_Attribute == 2 ? x.q : x.s;
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
    return true;
}

// The transform bindings to write: every animated one and the constant ones up to the last that
// disagrees with the scene.
uint32_t NeededTransformBindings(const AnimationSetBindings& set, const std::vector<const PathEntry*>& bound,
                                 const AvatarConstant& avatar, bool hierarchy)
{
    uint32_t n = set.m_AnimatedTransformCount;
    uint32_t offset = 0;
    for (uint32_t i = set.m_AnimatedTransformCount; i < set.m_TransformBindingCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        const uint32_t width = binding.m_Attribute == 2 ? 4 : 3;
        if (offset + width > set.m_ConstantValueCount)
            break;
        const float* stored = set.m_ConstantValues + offset;
        offset += width;
        float scene[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!SceneValue(binding, bound[i], avatar, hierarchy, scene))
            continue;
        for (uint32_t c = 0; c < width; ++c)
            if (std::fabs(stored[c] - scene[c]) >= kConstantTolerance)
            {
                n = i + 1;
                break;
            }
    }
    return n;
}

int KindSlot(uint32_t attribute) { return attribute == 1 ? 0 : attribute == 2 ? 1 : 2; }

void DestroyEvaluationConstant(EvaluationConstant* constant, Allocator& allocator)
{
    if (!constant)
        return;
    DestroyValueArray(constant->m_DynamicValuesDefault, allocator);
    DestroyValueArrayConstant(constant->m_DynamicValuesConstant, allocator);
    allocator.Deallocate(constant->m_SkeletonBindings);
    allocator.Deallocate(constant->m_RootMotionLayerMask);
    allocator.Deallocate(constant);
}

EvaluationConstant* CreateEvaluationConstant(const AnimationSetBindings& set, const AvatarConstant& avatar,
                                             const ControllerConstant& controller, uint32_t n, Allocator& allocator)
{
    EvaluationConstant* constant = memory::New<EvaluationConstant>(allocator);
    if (!constant)
        return nullptr;
    constant->m_Avatar = &avatar;
    constant->m_Controller = &controller;
    constant->m_AnimationSet = set.m_AnimationSet;
    const ValueArrayConstant* source = set.m_AnimationSet ? set.m_AnimationSet->m_DynamicValuesConstant : nullptr;
    const uint32_t total = source ? source->m_Count : 0;
    const uint32_t count = total >= set.m_TransformBindingCount - n ? total - (set.m_TransformBindingCount - n) : 0;
    static const ValueArrayConstant kEmpty;
    constant->m_DynamicValuesConstant = CopyValueArrayConstant(source ? *source : kEmpty, count, allocator);
    if (constant->m_DynamicValuesConstant)
        constant->m_DynamicValuesDefault = CreateValueArray(*constant->m_DynamicValuesConstant, allocator);
    bool ok = constant->m_DynamicValuesConstant && constant->m_DynamicValuesDefault;
    if (const Skeleton* skeleton = AvatarSkeleton(avatar))
    {
        constant->m_SkeletonBindingCount = skeleton->m_Count;
        constant->m_SkeletonBindings = NewArray<SkeletonBinding>(allocator, skeleton->m_Count);
        ok = ok && constant->m_SkeletonBindings;
    }
    constant->m_LayerCount = controller.m_LayerCount;
    if (controller.m_LayerCount)
    {
        constant->m_RootMotionLayerMask = NewArray<bool>(allocator, controller.m_LayerCount);
        ok = ok && constant->m_RootMotionLayerMask;
    }
    if (!ok)
    {
        DestroyEvaluationConstant(constant, allocator);
        return nullptr;
    }
    const int32_t r = avatar.m_RootMotionBoneIndex;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t target = r >= 0 && skeleton && uint32_t(r) < skeleton->m_Count ? skeleton->m_ID.Get()[r] : 0;
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        bool flag = false;
        const LayerConstant* layer = controller.m_LayerArray.Get()[l].Get();
        const SkeletonMask* mask = layer ? layer->m_SkeletonMask.Get() : nullptr;
        for (uint32_t e = 0; mask && e < mask->m_Count; ++e)
            if (mask->m_Data.Get()[e].m_PathHash == target)
            {
                flag = mask->m_Data.Get()[e].m_Weight > 0.0f;
                break;
            }
        constant->m_RootMotionLayerMask[l] = flag;
    }
    return constant;
}

void WriteTransformDefault(ValueArray& values, uint32_t attribute, int32_t index, const Transform& t)
{
    if (attribute == 1 && uint32_t(index) < values.m_PositionCount)
    {
        const Vector3f& p = t.GetLocalPosition();
        values.m_PositionValues.Get()[index] = float4(p.x, p.y, p.z, 0.0f);
    }
    else if (attribute == 2 && uint32_t(index) < values.m_QuaternionCount)
    {
        const Quaternionf& q = t.GetLocalRotation();
        values.m_QuaternionValues.Get()[index] = float4(q.x, q.y, q.z, q.w);
    }
    else if (attribute == 3 && uint32_t(index) < values.m_ScaleCount)
    {
        const Vector3f& s = t.GetLocalScale();
        values.m_ScaleValues.Get()[index] = float4(s.x, s.y, s.z, 0.0f);
    }
}

ControllerBindings* CreateControllerBindings(const AnimationSetBindings& set, Transform& root,
                                             const AvatarConstant& avatar, const ControllerConstant& controller,
                                             Allocator& allocator, bool hierarchy)
{
    const std::vector<PathEntry> entries = CollectPathEntries(root, avatar, hierarchy);
    // The entry of each transform binding: by path with a hierarchy, by node without.
    std::vector<const PathEntry*> bound(set.m_TransformBindingCount, nullptr);
    for (uint32_t i = 0; i < set.m_TransformBindingCount; ++i)
        bound[i] = hierarchy ? FindEntry(entries, set.m_TransformBindings[i].m_Path) : nullptr;
    const uint32_t n = NeededTransformBindings(set, bound, avatar, hierarchy);

    ControllerBindings* result = memory::New<ControllerBindings>(allocator);
    if (!result)
        return nullptr;
    result->m_TransformCurveCount = hierarchy ? n : 0;
    result->m_TransformCurves = NewArray<AnimatorBoundCurve>(allocator, result->m_TransformCurveCount);
    result->m_FloatCurveCount = set.m_FloatBindingCount;
    result->m_FloatCurves = NewArray<AnimatorBoundCurve>(allocator, set.m_FloatBindingCount);
    result->m_IntegerCurveCount = set.m_IntegerBindingCount;
    result->m_IntegerCurves = NewArray<AnimatorBoundCurve>(allocator, set.m_IntegerBindingCount);
    result->m_AllTransformsAnimated = n == set.m_AnimatedTransformCount;
    result->m_EvaluationConstant = CreateEvaluationConstant(set, avatar, controller, n, allocator);
    if ((result->m_TransformCurveCount && !result->m_TransformCurves) ||
        (result->m_FloatCurveCount && !result->m_FloatCurves) ||
        (result->m_IntegerCurveCount && !result->m_IntegerCurves) || !result->m_EvaluationConstant)
    {
        DestroyControllerBindings(result, allocator);
        return nullptr;
    }

    int32_t counters[3] = {0, 0, 0};
    for (uint32_t i = 0; i < result->m_TransformCurveCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        AnimatorBoundCurve& curve = result->m_TransformCurves[i];
        const int32_t index = counters[KindSlot(binding.m_Attribute)]++;
        curve.kind = int32_t(binding.m_Attribute);
        curve.targetObject = bound[i] ? bound[i]->m_Transform : nullptr;
        curve.target = curve.targetObject;
        if (!curve.targetObject)
            continue;
        result->m_ChangedMask |= binding.m_Attribute == 3 ? 11u : 3u;
        if (curve.targetObject == &root)
        {
            BoundTransform& r = result->m_RootTransform;
            (binding.m_Attribute == 1 ? r.m_PositionIndex : binding.m_Attribute == 2 ? r.m_RotationIndex : r.m_ScaleIndex) =
                index;
        }
    }

    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    auto entryOf = [&](uint32_t path) -> const PathEntry* {
        return hierarchy ? FindEntry(entries, path) : FindEntryOfNode(entries, SkeletonNode(avatar, path));
    };
    for (uint32_t i = 0; i < set.m_FloatBindingCount; ++i)
        if (const PathEntry* entry = entryOf(set.m_FloatBindings[i].path))
            registry.BindFloatCurve(set.m_FloatBindings[i], *entry->m_Transform, result->m_FloatCurves[i]);
    for (uint32_t i = 0; i < set.m_IntegerBindingCount; ++i)
        if (const PathEntry* entry = entryOf(set.m_IntegerBindings[i].path))
            registry.BindPPtrCurve(set.m_IntegerBindings[i], *entry->m_Transform, result->m_IntegerCurves[i]);

    // The node of every transform value (counters over every binding of a kind).
    EvaluationConstant& constant = *result->m_EvaluationConstant;
    if (constant.m_SkeletonBindings)
    {
        int32_t kinds[3] = {0, 0, 0};
        for (uint32_t i = 0; i < n; ++i)
        {
            const TransformBinding& binding = set.m_TransformBindings[i];
            const int32_t index = kinds[KindSlot(binding.m_Attribute)]++;
            const int32_t node = hierarchy ? (bound[i] ? bound[i]->m_Node : -1) : SkeletonNode(avatar, binding.m_Path);
            if (node < 0 || uint32_t(node) >= constant.m_SkeletonBindingCount)
                continue;
            SkeletonBinding& b = constant.m_SkeletonBindings[node];
            (binding.m_Attribute == 1 ? b.m_PositionIndex : binding.m_Attribute == 2 ? b.m_RotationIndex : b.m_ScaleIndex) =
                index;
        }
    }

    // Destroy listeners on every bound object.
    for (uint32_t i = 0; i < result->m_TransformCurveCount; ++i)
        ListenTo(result->m_TransformCurves[i].targetObject, &ControllerObjectEvent, result);
    for (uint32_t i = 0; i < result->m_FloatCurveCount; ++i)
        ListenTo(result->m_FloatCurves[i].targetObject, &ControllerObjectEvent, result);
    for (uint32_t i = 0; i < result->m_IntegerCurveCount; ++i)
        ListenTo(result->m_IntegerCurves[i].targetObject, &ControllerObjectEvent, result);

    // Default values: the scene as it is, then the parameters' own defaults.
    ValueArray& defaults = *constant.m_DynamicValuesDefault;
    if (hierarchy)
    {
        int32_t kinds[3] = {0, 0, 0};
        for (uint32_t i = 0; i < result->m_TransformCurveCount; ++i)
        {
            const AnimatorBoundCurve& curve = result->m_TransformCurves[i];
            const int32_t index = kinds[KindSlot(uint32_t(curve.kind))]++;
            if (curve.targetObject)
                WriteTransformDefault(defaults, uint32_t(curve.kind), index,
                                      *static_cast<Transform*>(curve.targetObject));
        }
    }
    else if (const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get())
    {
        if (const Skeleton* skeleton = AvatarSkeleton(avatar))
            if (pose->m_Count >= skeleton->m_Count && constant.m_SkeletonBindings)
                ValuesFromSkeletonPose(*skeleton, *pose, constant.m_SkeletonBindings, defaults);
    }
    for (uint32_t i = 0; i < result->m_FloatCurveCount && i < defaults.m_FloatCount; ++i)
        if (result->m_FloatCurves[i].kind != AnimatorBoundCurve::kUnbound)
            defaults.m_FloatValues.Get()[i] = result->m_FloatCurves[i].GetFloatValue();
    for (uint32_t i = 0; i < result->m_IntegerCurveCount && i < defaults.m_IntCount; ++i)
        if (result->m_IntegerCurves[i].kind != AnimatorBoundCurve::kUnbound)
            defaults.m_IntValues.Get()[i] = result->m_IntegerCurves[i].GetPPtrValue();
    const AnimationSet* animationSet = set.m_AnimationSet;
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    const ValueArray* parameterDefaults = controller.m_DefaultValues.Get();
    if (animationSet && animationSet->m_ParameterRemap && parameters && parameterDefaults)
        for (uint32_t p = 0; p < animationSet->m_ParameterCount && p < parameters->m_Count; ++p)
        {
            const int32_t driving = animationSet->m_ParameterRemap[p];
            const ValueConstant& parameter = parameters->m_ValueArray.Get()[p];
            if (driving < 0 || uint32_t(driving) >= defaults.m_FloatCount || parameter.m_TypeID != kFloatType ||
                parameter.m_Index >= parameterDefaults->m_FloatCount)
                continue;
            defaults.m_FloatValues.Get()[driving] = parameterDefaults->m_FloatValues.Get()[parameter.m_Index];
        }
    return result;
}
} // namespace

AvatarBindings* CreateAvatarBindingsWithHierarchy(Transform& root, const AvatarConstant& avatar, Allocator& allocator)
{
    AvatarBindings* result = memory::New<AvatarBindings>(allocator);
    if (!result)
        return nullptr;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    if (!skeleton)
        return result;
    result->m_Transforms = NewArray<Transform*>(allocator, skeleton->m_Count);
    if (!result->m_Transforms)
    {
        DestroyAvatarBindings(result, allocator);
        return nullptr;
    }
    result->m_TransformCount = skeleton->m_Count;
    // The nodes that need a transform: the human bones and the chain above the human root.
    std::vector<uint8_t> marked(skeleton->m_Count, 0);
    const int32_t* human = avatar.m_HumanSkeletonIndexArray.Get();
    if (avatar.m_HumanSkeletonIndexCount && human)
    {
        for (int32_t node = human[0], guard = 0; node >= 0 && uint32_t(node) < skeleton->m_Count &&
                                                 guard <= int32_t(skeleton->m_Count);
             node = skeleton->m_Node.Get()[node].m_ParentId, ++guard)
            marked[node] = 1;
        for (uint32_t h = 0; h < avatar.m_HumanSkeletonIndexCount; ++h)
            if (human[h] >= 0 && uint32_t(human[h]) < skeleton->m_Count)
                marked[human[h]] = 1;
    }
    for (const PathEntry& entry : CollectPathEntries(root, avatar, true))
        if (entry.m_Node >= 0 && marked[entry.m_Node])
        {
            result->m_Transforms[entry.m_Node] = entry.m_Transform;
            marked[entry.m_Node] = 0;
            result->m_ChangedMask = 3;
        }
    for (uint32_t i = 0; i < result->m_TransformCount; ++i)
        ListenTo(result->m_Transforms[i], &AvatarObjectEvent, result);
    return result;
}

AvatarBindings* CreateAvatarBindingsWithoutHierarchy(Transform& root, const AvatarConstant& avatar,
                                                     Allocator& allocator)
{
    AvatarBindings* result = memory::New<AvatarBindings>(allocator);
    if (!result)
        return nullptr;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    std::vector<ExposedTransform> exposed;
    for (const PathEntry& entry : CollectPathEntries(root, avatar, false))
    {
        if (entry.m_Transform->GetParent() != &root)
            continue;
        ExposedTransform item{entry.m_Transform, entry.m_Node, entry.m_Node};
        GameObject* object = entry.m_Transform->GetGameObjectPtr();
        SkinnedMeshRenderer* skin = object ? object->QueryComponent<SkinnedMeshRenderer>() : nullptr;
        if (skin && skin->GetMesh() && skin->GetMesh()->GetRootBoneNameHash() != 0 && skeleton)
        {
            const int32_t node = FindIndexInArray(*skeleton, skin->GetMesh()->GetRootBoneNameHash());
            if (node >= 0)
                item.m_PoseIndex = node;
        }
        if (item.m_PoseIndex != -1)
            exposed.push_back(item);
    }
    if (!exposed.empty())
    {
        result->m_Exposed = NewArray<ExposedTransform>(allocator, exposed.size());
        if (!result->m_Exposed)
        {
            DestroyAvatarBindings(result, allocator);
            return nullptr;
        }
        std::memcpy(result->m_Exposed, exposed.data(), exposed.size() * sizeof(ExposedTransform));
        result->m_ExposedCount = uint32_t(exposed.size());
    }
    for (uint32_t i = 0; i < result->m_ExposedCount; ++i)
        ListenTo(result->m_Exposed[i].m_Transform, &AvatarObjectEvent, result);
    return result;
}

void UnregisterAvatarEvents(AvatarBindings& bindings)
{
    for (uint32_t i = 0; i < bindings.m_TransformCount; ++i)
        StopListening(bindings.m_Transforms[i], &AvatarObjectEvent, &bindings);
    for (uint32_t i = 0; i < bindings.m_ExposedCount; ++i)
        StopListening(bindings.m_Exposed[i].m_Transform, &AvatarObjectEvent, &bindings);
}

void DestroyAvatarBindings(AvatarBindings* bindings, Allocator& allocator)
{
    if (!bindings)
        return;
    UnregisterAvatarEvents(*bindings);
    allocator.Deallocate(bindings->m_Transforms);
    allocator.Deallocate(bindings->m_Exposed);
    allocator.Deallocate(bindings);
}

ControllerBindings* CreateControllerBindingsWithHierarchy(const AnimationSetBindings& set, Transform& root,
                                                          const AvatarConstant& avatar,
                                                          const ControllerConstant& controller, Allocator& allocator)
{
    return CreateControllerBindings(set, root, avatar, controller, allocator, true);
}

ControllerBindings* CreateControllerBindingsWithoutHierarchy(const AnimationSetBindings& set, Transform& root,
                                                             const AvatarConstant& avatar,
                                                             const ControllerConstant& controller,
                                                             Allocator& allocator)
{
    return CreateControllerBindings(set, root, avatar, controller, allocator, false);
}

void UnregisterControllerEvents(ControllerBindings& bindings)
{
    for (uint32_t i = 0; i < bindings.m_TransformCurveCount; ++i)
        StopListening(bindings.m_TransformCurves[i].targetObject, &ControllerObjectEvent, &bindings);
    for (uint32_t i = 0; i < bindings.m_FloatCurveCount; ++i)
        StopListening(bindings.m_FloatCurves[i].targetObject, &ControllerObjectEvent, &bindings);
    for (uint32_t i = 0; i < bindings.m_IntegerCurveCount; ++i)
        StopListening(bindings.m_IntegerCurves[i].targetObject, &ControllerObjectEvent, &bindings);
}

void DestroyControllerBindings(ControllerBindings* bindings, Allocator& allocator)
{
    if (!bindings)
        return;
    UnregisterControllerEvents(*bindings);
    DestroyEvaluationConstant(bindings->m_EvaluationConstant, allocator);
    allocator.Deallocate(bindings->m_TransformCurves);
    allocator.Deallocate(bindings->m_FloatCurves);
    allocator.Deallocate(bindings->m_IntegerCurves);
    allocator.Deallocate(bindings);
}

void SetTransformValues(const AnimatorBoundCurve* curves, uint32_t count, const ValueArray& values,
                        const Transform* excluded)
{
    uint32_t position = 0, rotation = 0, scale = 0;
    const float4* positions = values.m_PositionValues.Get();
    const float4* rotations = values.m_QuaternionValues.Get();
    const float4* scales = values.m_ScaleValues.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimatorBoundCurve& curve = curves[i];
        const uint32_t index = curve.kind == 1 ? position++ : curve.kind == 2 ? rotation++ : scale++;
        Transform* transform = static_cast<Transform*>(curve.targetObject);
        if (!transform || transform == excluded)
            continue;
        if (curve.kind == 1 && index < values.m_PositionCount)
            *transform->GetLocalPositionAddress() = Vector3f(positions[index].x, positions[index].y, positions[index].z);
        else if (curve.kind == 2 && index < values.m_QuaternionCount)
            *transform->GetLocalRotationAddress() = NormalizedRotation(rotations[index]);
        else if (curve.kind == 3 && index < values.m_ScaleCount)
        {
            *transform->GetLocalScaleAddress() = Vector3f(scales[index].x, scales[index].y, scales[index].z);
            transform->RecalculateScaleType();
        }
    }
}

void SetRootTransformValues(const BoundTransform& bound, const ValueArray& values, Transform& root)
{
    int mask = 0;
    if (bound.m_PositionIndex >= 0 && uint32_t(bound.m_PositionIndex) < values.m_PositionCount)
    {
        const float4& p = values.m_PositionValues.Get()[bound.m_PositionIndex];
        *root.GetLocalPositionAddress() = Vector3f(p.x, p.y, p.z);
        mask |= 1;
    }
    if (bound.m_RotationIndex >= 0 && uint32_t(bound.m_RotationIndex) < values.m_QuaternionCount)
    {
        *root.GetLocalRotationAddress() = NormalizedRotation(values.m_QuaternionValues.Get()[bound.m_RotationIndex]);
        mask |= 2;
    }
    if (bound.m_ScaleIndex >= 0 && uint32_t(bound.m_ScaleIndex) < values.m_ScaleCount)
    {
        const float4& s = values.m_ScaleValues.Get()[bound.m_ScaleIndex];
        *root.GetLocalScaleAddress() = Vector3f(s.x, s.y, s.z);
        root.RecalculateScaleType();
        mask |= 8;
    }
    if (mask)
        root.SendTransformChanged(mask);
}

void SetGenericFloatValues(const ControllerBindings& bindings, const ValueArray& values)
{
    // A property target is told once per run of its curves, after they are all written.
    Object* fieldTarget = nullptr;
    const uint32_t count = std::min(bindings.m_FloatCurveCount, values.m_FloatCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimatorBoundCurve& curve = bindings.m_FloatCurves[i];
        if (curve.kind == AnimatorBoundCurve::kUnbound)
            continue;
        if ((curve.kind == AnimatorBoundCurve::kFloatField || curve.kind == AnimatorBoundCurve::kBoolField) &&
            curve.targetObject != fieldTarget)
        {
            if (fieldTarget)
                fieldTarget->AfterLoad(kAnimatorAfterLoad);
            fieldTarget = curve.targetObject;
        }
        curve.SetFloatValue(values.m_FloatValues.Get()[i]);
    }
    if (fieldTarget)
        fieldTarget->AfterLoad(kAnimatorAfterLoad);
}

void SetGenericPPtrValues(const ControllerBindings& bindings, const ValueArray& values)
{
    const uint32_t count = std::min(bindings.m_IntegerCurveCount, values.m_IntCount);
    for (uint32_t i = 0; i < count; ++i)
        if (bindings.m_IntegerCurves[i].kind != AnimatorBoundCurve::kUnbound)
            bindings.m_IntegerCurves[i].SetPPtrValue(values.m_IntValues.Get()[i]);
}

void SetTransformsFromSkeletonPose(const AvatarBindings& bindings, const SkeletonPose& localPose)
{
    const uint32_t count = std::min(bindings.m_TransformCount, localPose.m_Count);
    for (uint32_t n = 1; n < count; ++n)
        if (Transform* transform = bindings.m_Transforms[n])
        {
            const xform& x = localPose.m_X.Get()[n];
            *transform->GetLocalPositionAddress() = Vector3f(x.t.x, x.t.y, x.t.z);
            *transform->GetLocalRotationAddress() = NormalizedRotation(x.q);
        }
}

void SetExposedTransformsFromGlobalPose(const AvatarBindings& bindings, const SkeletonPose& globalPose)
{
    for (uint32_t i = 0; i < bindings.m_ExposedCount; ++i)
    {
        const ExposedTransform& exposed = bindings.m_Exposed[i];
        if (!exposed.m_Transform || exposed.m_PoseIndex < 0 || uint32_t(exposed.m_PoseIndex) >= globalPose.m_Count)
            continue;
        const xform& x = globalPose.m_X.Get()[exposed.m_PoseIndex];
        exposed.m_Transform->SetPositionAndRotationFromAnimation(Vector3f(x.t.x, x.t.y, x.t.z), NormalizedRotation(x.q));
    }
}

void NotifyTransformsChanged(Transform& root, const ControllerBindings& controller, const AvatarBindings& avatar,
                             bool hasHierarchy)
{
    auto send = [&](int mask) {
        if (!hasHierarchy)
        {
            root.SendTransformChanged(mask);
            return;
        }
        for (int c = 0; c < root.GetChildrenCount(); ++c)
            if (Transform* child = root.GetChild(c))
                child->SendTransformChanged(mask);
    };
    if (controller.m_ChangedMask)
        send(int(controller.m_ChangedMask));
    const uint32_t rest = avatar.m_ChangedMask & ~controller.m_ChangedMask;
    if (rest)
        send(int(rest));
}
} // namespace AnimatorBindings

void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const AnimatorBindings::SkeletonBinding* bindings, SkeletonPose& out,
                            const int32_t* reverseIndex, uint32_t firstNode)
{
    const uint32_t count = std::min(std::min(skeleton.m_Count, out.m_Count), defaultPose.m_Count);
    for (uint32_t n = firstNode; n < count; ++n)
    {
        if (reverseIndex && reverseIndex[n] != -1)
            continue;
        const AnimatorBindings::SkeletonBinding& b = bindings[n];
        const xform& d = defaultPose.m_X.Get()[n];
        xform& x = out.m_X.Get()[n];
        x.t = b.m_PositionIndex >= 0 && uint32_t(b.m_PositionIndex) < values.m_PositionCount
                  ? values.m_PositionValues.Get()[b.m_PositionIndex]
                  : d.t;
        x.q = b.m_RotationIndex >= 0 && uint32_t(b.m_RotationIndex) < values.m_QuaternionCount
                  ? values.m_QuaternionValues.Get()[b.m_RotationIndex]
                  : d.q;
        x.s = b.m_ScaleIndex >= 0 && uint32_t(b.m_ScaleIndex) < values.m_ScaleCount
                  ? values.m_ScaleValues.Get()[b.m_ScaleIndex]
                  : d.s;
    }
}

void ValuesFromSkeletonPose(const Skeleton& skeleton, const SkeletonPose& pose,
                            const AnimatorBindings::SkeletonBinding* bindings, ValueArray& values)
{
    const uint32_t count = std::min(skeleton.m_Count, pose.m_Count);
    for (uint32_t n = 0; n < count; ++n)
    {
        const AnimatorBindings::SkeletonBinding& b = bindings[n];
        const xform& x = pose.m_X.Get()[n];
        if (b.m_PositionIndex >= 0 && uint32_t(b.m_PositionIndex) < values.m_PositionCount)
            values.m_PositionValues.Get()[b.m_PositionIndex] = x.t;
        if (b.m_RotationIndex >= 0 && uint32_t(b.m_RotationIndex) < values.m_QuaternionCount)
            values.m_QuaternionValues.Get()[b.m_RotationIndex] = x.q;
        if (b.m_ScaleIndex >= 0 && uint32_t(b.m_ScaleIndex) < values.m_ScaleCount)
            values.m_ScaleValues.Get()[b.m_ScaleIndex] = x.s;
    }
}

namespace
{
// Nodes of the skeleton found below candidate by path, from the children of parent on.
int ScoreByPath(const Skeleton& skeleton, int32_t parent, Transform& at, const std::string& path, int depth)
{
    if (depth > int(skeleton.m_Count))
        return 0;
    int score = 0;
    int matched = 0;
    const int children = at.GetChildrenCount();
    for (uint32_t node = 0; node < skeleton.m_Count; ++node)
    {
        if (skeleton.m_Node.Get()[node].m_ParentId != parent)
            continue;
        for (int k = 0; k < children; ++k)
        {
            Transform* child = at.GetChild((matched + k) % children);
            if (!child)
                continue;
            const std::string childPath = path.empty() ? std::string(child->GetName()) : path + "/" + child->GetName();
            if (ComputeBindingHash(childPath) == skeleton.m_ID.Get()[node])
            {
                ++matched;
                score += 1 + ScoreByPath(skeleton, int32_t(node), *child, childPath, depth + 1);
                break;
            }
        }
    }
    return score;
}
} // namespace

Transform* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& start,
                          bool hasHierarchy)
{
    std::vector<Transform*> candidates;
    candidates.reserve(size_t(skeleton.m_Count) * 2);
    std::vector<Transform*> stack{&start};
    size_t budget = Transform::GetWalkLimit();
    while (!stack.empty() && budget-- > 0)
    {
        Transform* at = stack.back();
        stack.pop_back();
        candidates.push_back(at);
        for (int c = at->GetChildrenCount() - 1; c >= 0; --c)
            if (Transform* child = at->GetChild(c))
                stack.push_back(child);
    }
    Transform* best = nullptr;
    size_t bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        if (best && bestScore >= candidates.size() - i)
            break;
        Transform& x = *candidates[i];
        size_t score = 0;
        if (hasHierarchy)
            score = size_t(ScoreByPath(skeleton, 0, x, std::string(), 0));
        else
            for (int c = 0; c < x.GetChildrenCount(); ++c)
                if (Transform* child = x.GetChild(c))
                {
                    const uint32_t hash = ComputeBindingHash(std::string(child->GetName()));
                    for (uint32_t k = 0; k < nameIDCount; ++k)
                        score += nameIDs[k] == hash ? 1 : 0;
                }
        if (score > bestScore)
        {
            best = &x;
            bestScore = score;
        }
    }
    return best;
}
