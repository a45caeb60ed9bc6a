#include "Tools/DataBuilder/AnimatorContent.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/HumanValueNames.h"
#include "Runtime/Animator/Kinemor/HumanClip.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/DataBuilder/AnimationContent.h"
#include "Tools/DataBuilder/ContentItems.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/TypeTreeValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace AnimatorContentDetail
{
typedef std::function<bool(const std::string&, int32_t, const std::string&, int32_t&, std::string&)> Resolver;
using ContentItems::Item;
using ContentItems::ItemParser;

uint32_t Hash(const std::string& text) { return Kinemor::ComputeCRC32(text.c_str()); }

bool IsWord(const Item& item, const char* word) { return item.kind == Item::kWord && item.text == word; }

bool ToBool(const Item& item, bool& out)
{
    if (IsWord(item, "true") || IsWord(item, "false"))
    {
        out = item.text == "true";
        return true;
    }
    return false;
}

bool ToFloat(const Item& item, float& out)
{
    if (item.kind != Item::kNumber || !std::isfinite(item.number))
        return false;
    out = float(item.number);
    return true;
}

bool ToWord32(const Item& item, uint32_t& out)
{
    if (item.kind != Item::kNumber || item.number != std::floor(item.number) || item.number < 0.0 ||
        item.number > 4294967295.0)
        return false;
    out = uint32_t(item.number);
    return true;
}

// "(path ID)" or "(file, path ID)" of the type, or null (instance ID 0).
bool ResolveItem(const Item& item, const Resolver& resolve, const std::string& type, int32_t& instanceID,
                 std::string& error)
{
    if (IsWord(item, "null"))
    {
        instanceID = 0;
        return true;
    }
    std::string file;
    int32_t pathID = 0;
    if (item.kind != Item::kTuple || !ParseObjectReference(item.text, file, pathID))
    {
        error = "'" + item.text + "' is no object reference: (path ID), (file, path ID) or null";
        return false;
    }
    if (!resolve)
    {
        error = "object references cannot be resolved here";
        return false;
    }
    return resolve(file, pathID, type, instanceID, error);
}

// ------------------------------------------------------------------------------------------ avatars

struct HierarchyNode
{
    Transform* transform;
    int32_t parent;
    std::string path;
};

void CollectHierarchy(Transform& transform, int32_t parent, const std::string& path, std::vector<HierarchyNode>& out)
{
    const int32_t self = int32_t(out.size());
    out.push_back(HierarchyNode{&transform, parent, path});
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        if (Transform* child = transform.GetChild(c))
        {
            const GameObject* owner = child->GetGameObjectPtr();
            const std::string name = owner ? owner->GetName() : "";
            CollectHierarchy(*child, self, path.empty() ? name : path + "/" + name, out);
        }
}

Kinemor::xform LocalXform(const Transform& transform)
{
    const Vector3f& p = transform.GetLocalPosition();
    const Quaternionf& q = transform.GetLocalRotation();
    const Vector3f& s = transform.GetLocalScale();
    return Kinemor::xform(Kinemor::float4(p.x, p.y, p.z, 0.0f), Kinemor::float4(q.x, q.y, q.z, q.w),
                          Kinemor::float4(s.x, s.y, s.z, 1.0f));
}

// The seven settings of a human description, by their line names.
struct HumanSetting
{
    const char* name;
    float HumanDescription::*field;
};
const HumanSetting kHumanSettings[] = {
    {"armTwist", &HumanDescription::m_ArmTwist},       {"foreArmTwist", &HumanDescription::m_ForeArmTwist},
    {"upperLegTwist", &HumanDescription::m_UpperLegTwist}, {"legTwist", &HumanDescription::m_LegTwist},
    {"armStretch", &HumanDescription::m_ArmStretch},   {"legStretch", &HumanDescription::m_LegStretch},
    {"feetSpacing", &HumanDescription::m_FeetSpacing},
};

bool IsHumanSetting(const std::string& path)
{
    for (const HumanSetting& setting : kHumanSettings)
        if (path == setting.name)
            return true;
    return false;
}

bool ToVector3(const Item& item, Vector3f& out)
{
    return item.kind == Item::kTuple && item.items.size() == 3 && ToFloat(item.items[0], out.x) &&
           ToFloat(item.items[1], out.y) && ToFloat(item.items[2], out.z);
}

// The human lines of an avatar: `human "<bone>" = "<transform>"`, `human "<bone>" limit = (min, max
// [, center][, axis length])` and the settings. False with the reason; nothing read makes no bone.
bool ReadHumanLines(const std::vector<DataFieldAssignment>& assignments, HumanDescription& description,
                    int& errorLine, std::string& error)
{
    std::map<std::string, HumanLimit> limits;
    std::map<std::string, int> limitLines;
    for (const DataFieldAssignment& assignment : assignments)
    {
        const bool human = assignment.path.compare(0, 6, "human ") == 0;
        if (!human && !IsHumanSetting(assignment.path))
            continue;
        errorLine = assignment.line;
        Item value;
        if (!ItemParser(assignment.value).ParseWhole(value, error))
        {
            error = (human ? std::string("human") : assignment.path) + ": " + error;
            return false;
        }
        if (!human)
        {
            for (const HumanSetting& setting : kHumanSettings)
                if (assignment.path == setting.name && !ToFloat(value, description.*setting.field))
                {
                    error = assignment.path + ": the setting is a finite number";
                    return false;
                }
            continue;
        }
        std::vector<Item> head;
        if (!ItemParser(assignment.path).ParseSequence(head, error) || head.size() < 2 || head.size() > 3 ||
            head[1].kind != Item::kString || (head.size() == 3 && !IsWord(head[2], "limit")))
        {
            error = "human: the line is human \"<human bone>\" = \"<transform>\" or human \"<human bone>\" limit";
            return false;
        }
        const std::string& bone = head[1].text;
        if (head.size() == 2)
        {
            if (value.kind != Item::kString)
            {
                error = "human: the human bone \"" + bone + "\" maps onto the \"name\" of a transform";
                return false;
            }
            ::HumanBone mapped;
            mapped.m_HumanName = bone;
            mapped.m_BoneName = value.text;
            description.m_Human.push_back(mapped);
            continue;
        }
        HumanLimit limit;
        limit.m_Modified = true;
        const std::vector<Item>& parts = value.items;
        bool good = value.kind == Item::kTuple && parts.size() >= 2 && parts.size() <= 4 &&
                    ToVector3(parts[0], limit.m_Min) && ToVector3(parts[1], limit.m_Max);
        for (size_t p = 2; good && p < parts.size(); ++p)
            good = parts[p].kind == Item::kTuple ? ToVector3(parts[p], limit.m_Center)
                                                 : ToFloat(parts[p], limit.m_AxisLength);
        if (!good)
        {
            error = "human: a limit is ((min x, y, z), (max x, y, z)[, (center x, y, z)][, axis length]) in degrees";
            return false;
        }
        limits[bone] = limit;
        limitLines[bone] = assignment.line;
    }
    for (const auto& entry : limits)
    {
        bool found = false;
        for (::HumanBone& bone : description.m_Human)
            if (bone.m_HumanName == entry.first)
            {
                bone.m_Limit = entry.second;
                found = true;
            }
        if (!found)
        {
            errorLine = limitLines[entry.first];
            error = "human: the limit of \"" + entry.first + "\" needs its mapping line";
            return false;
        }
    }
    return true;
}

// A human avatar: the avatar builder over the described hierarchy below the skeleton's root, with
// every transform of it (at its described local pose) in the description's skeleton.
bool BuildHumanAvatar(Avatar& avatar, Transform& root, const std::vector<DataFieldAssignment>& assignments,
                      int skeletonLine, int& errorLine, std::string& error)
{
    HumanDescription description;
    if (!ReadHumanLines(assignments, description, errorLine, error))
        return false;
    std::vector<HierarchyNode> nodes;
    CollectHierarchy(root, -1, "", nodes);
    for (const HierarchyNode& node : nodes)
    {
        SkeletonBone bone;
        const GameObject* owner = node.transform->GetGameObjectPtr();
        bone.m_Name = owner ? owner->GetName() : "";
        bone.m_Position = node.transform->GetLocalPosition();
        bone.m_Rotation = node.transform->GetLocalRotation();
        bone.m_Scale = node.transform->GetLocalScale();
        description.m_Skeleton.push_back(bone);
    }
    GameObject* owner = root.GetGameObjectPtr();
    errorLine = skeletonLine;
    if (!owner)
    {
        error = "skeleton: the root Transform has no game object";
        return false;
    }
    std::string message;
    AvatarBuilder::BuildAvatar(message, avatar, *owner, description, AvatarBuilder::kHuman,
                               AvatarBuilder::kSkeletonFilter);
    if (!message.empty())
    {
        error = message;
        return false;
    }
    return true;
}

bool BuildAvatar(Avatar& avatar, const std::vector<DataFieldAssignment>& assignments, const Resolver& resolve,
                 int& errorLine, std::string& error)
{
    using namespace Kinemor;
    const DataFieldAssignment* skeletonLine = nullptr;
    const DataFieldAssignment* motionLine = nullptr;
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (assignment.path == "skeleton")
            skeletonLine = &assignment;
        else if (assignment.path == "rootMotion")
            motionLine = &assignment;
    }
    if (!skeletonLine)
    {
        for (const DataFieldAssignment& assignment : assignments)
            if (assignment.path.compare(0, 6, "human ") == 0 || IsHumanSetting(assignment.path))
            {
                errorLine = assignment.line;
                error = "human: a human avatar needs the skeleton line";
                return false;
            }
        if (motionLine)
        {
            errorLine = motionLine->line;
            error = "rootMotion: a root-motion node needs the skeleton line";
            return false;
        }
        return true;
    }
    errorLine = skeletonLine->line;
    Item root;
    int32_t rootID = 0;
    if (!ItemParser(skeletonLine->value).ParseWhole(root, error) ||
        !ResolveItem(root, resolve, "PPtr<Transform>", rootID, error))
    {
        error = "skeleton: " + error;
        return false;
    }
    Transform* rootTransform = dynamic_cast<Transform*>(InstanceIDToObjectNoLock(rootID));
    if (!rootTransform)
    {
        error = "skeleton: the root is a Transform of a described hierarchy";
        return false;
    }
    bool human = false;
    for (const DataFieldAssignment& assignment : assignments)
        human = human || assignment.path.compare(0, 6, "human ") == 0 || IsHumanSetting(assignment.path);
    if (human)
    {
        if (motionLine)
        {
            errorLine = motionLine->line;
            error = "rootMotion: a human avatar has no root-motion node";
            return false;
        }
        return BuildHumanAvatar(avatar, *rootTransform, assignments, skeletonLine->line, errorLine, error);
    }
    std::vector<HierarchyNode> nodes;
    CollectHierarchy(*rootTransform, -1, "", nodes);
    // A path names one node: animators find nodes and curves by the path's hash.
    std::map<std::string, size_t> seen;
    for (const HierarchyNode& node : nodes)
        if (!seen.emplace(node.path, 0).second)
        {
            error = "skeleton: two nodes have the path \"" + node.path + "\"";
            return false;
        }
    int32_t motionIndex = -1;
    if (motionLine)
    {
        errorLine = motionLine->line;
        Item path;
        if (!ItemParser(motionLine->value).ParseWhole(path, error) || path.kind != Item::kString)
        {
            error = "rootMotion: the root-motion node is the \"path\" of a node below the root";
            return false;
        }
        for (size_t i = 0; i < nodes.size() && motionIndex < 0; ++i)
            if (nodes[i].path == path.text)
                motionIndex = int32_t(i);
        if (motionIndex < 0)
        {
            error = "rootMotion: no node of the skeleton has the path \"" + path.text + "\"";
            return false;
        }
    }

    memory::ChainedAllocator allocator(4096);
    AvatarConstant* constant = memory::New<AvatarConstant>(allocator);
    const uint32_t count = uint32_t(nodes.size());
    Skeleton* skeleton = NewSkeleton(count, 0, allocator);
    SkeletonPose* pose = skeleton ? NewSkeletonPose(*skeleton, allocator) : nullptr;
    SkeletonPose* scene = skeleton ? NewSkeletonPose(*skeleton, allocator) : nullptr;
    uint32_t* names = memory::NewArray<uint32_t>(allocator, count);
    if (!constant || !skeleton || !pose || !scene || !names)
    {
        errorLine = skeletonLine->line;
        error = "skeleton: no memory for the avatar constant";
        return false;
    }
    Avatar::TOSMap paths;
    for (uint32_t i = 0; i < count; ++i)
    {
        const HierarchyNode& node = nodes[i];
        skeleton->m_Node.Get()[i].m_ParentId = node.parent;
        skeleton->m_ID.Get()[i] = Hash(node.path);
        pose->m_X.Get()[i] = LocalXform(*node.transform);
        scene->m_X.Get()[i] = pose->m_X.Get()[i];
        const size_t slash = node.path.rfind('/');
        names[i] = Hash(slash == std::string::npos ? node.path : node.path.substr(slash + 1));
        paths.emplace(Hash(node.path), node.path);
    }
    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(pose);
    constant->m_DefaultPose.Set(scene);
    constant->m_SkeletonNameIDCount = count;
    constant->m_SkeletonNameIDArray.Set(names);
    if (motionIndex >= 0)
    {
        // The chain from the root down to the node, in that order.
        std::vector<int32_t> chain;
        for (int32_t at = motionIndex; at >= 0; at = nodes[size_t(at)].parent)
            chain.insert(chain.begin(), at);
        SkeletonPose* global = NewSkeletonPose(*skeleton, allocator);
        Skeleton* motion = NewSkeleton(uint32_t(chain.size()), 0, allocator);
        int32_t* map = memory::NewArray<int32_t>(allocator, uint32_t(chain.size()));
        if (!global || !motion || !map)
        {
            error = "rootMotion: no memory for the root-motion chain";
            return false;
        }
        PoseLocalToGlobal(*skeleton, *pose, *global);
        for (size_t c = 0; c < chain.size(); ++c)
        {
            motion->m_Node.Get()[c].m_ParentId = int32_t(c) - 1;
            motion->m_ID.Get()[c] = skeleton->m_ID.Get()[chain[c]];
            map[c] = chain[c];
        }
        constant->m_RootMotionBoneIndex = motionIndex;
        constant->m_RootMotionBoneX = global->m_X.Get()[motionIndex];
        constant->m_RootMotionSkeleton.Set(motion);
        constant->m_RootMotionSkeletonIndexCount = uint32_t(chain.size());
        constant->m_RootMotionSkeletonIndexArray.Set(map);
    }
    avatar.SetAsset(*constant, paths);
    if (!avatar.GetAvatarConstant())
    {
        error = "skeleton: the avatar constant could not be copied";
        return false;
    }
    return true;
}

// -------------------------------------------------------------------------------------- controllers

struct ParameterModel
{
    std::string name;
    uint32_t type = Kinemor::kFloatType;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
};

struct LayerModel
{
    std::string name;
    std::string machine;     // the machine it plays
    int32_t syncedWith = -1; // the layer whose machine it plays, -1 for its own
    uint32_t motionSet = 0;
    float weight = 0.0f;
    int32_t blending = 0;
    Kinemor::HumanPoseMask bodyMask;
    std::vector<SkeletonMaskElement> skeletonMask;
    bool ikPass = true;
    bool timing = false;
    int line = 0;
};

struct ChildModel
{
    float threshold = 0.0f;
    int32_t clip = 0; // instance ID, 0 for none
};

// A state's motion in one motion set: a clip, a 1D tree, or nothing.
struct MotionModel
{
    bool present = false;
    bool tree = false;
    std::string parameter;
    std::vector<ChildModel> children; // one child for a single clip
};

struct ConditionModel
{
    uint32_t mode = Kinemor::kConditionIf;
    std::string parameter;
    float threshold = 0.0f;
    float exitTime = 0.0f;
};

struct TransitionModel
{
    std::string destination;
    float duration = 0.0f;
    float offset = 0.0f;
    bool atomic = true;
    bool toSelf = false;
    std::vector<ConditionModel> conditions;
    int line = 0;
};

struct StateModel
{
    std::string name;
    std::map<std::string, MotionModel> syncedMotions; // by synced layer name
    MotionModel motion;
    std::string tag;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool loop = false;
    bool mirror = false;
    bool ikOnFeet = true;
    std::vector<TransitionModel> transitions;
    int line = 0;
};

struct MachineModel
{
    std::string name;
    std::vector<StateModel> states;
    std::vector<TransitionModel> anyState;
    std::string defaultState;
    int defaultLine = 0;
    uint32_t motionSetCount = 1;
    int line = 0;
};

struct ControllerModel
{
    std::vector<ParameterModel> parameters;
    std::vector<LayerModel> layers;
    std::vector<MachineModel> machines;

    template<class T>
    static T* Find(std::vector<T>& list, const std::string& name)
    {
        for (T& item : list)
            if (item.name == name)
                return &item;
        return nullptr;
    }
    MachineModel& Machine(const std::string& name, int line)
    {
        if (MachineModel* found = Find(machines, name))
            return *found;
        machines.emplace_back();
        machines.back().name = name;
        machines.back().line = line;
        return machines.back();
    }
};

bool ParseMotion(const Item& value, const Resolver& resolve, MotionModel& motion, std::string& error)
{
    motion = MotionModel();
    if (IsWord(value, "null"))
        return true;
    motion.present = true;
    // A blend tree: ("parameter", [(threshold, clip), ...]).
    if (value.kind == Item::kTuple && value.items.size() == 2 && value.items[0].kind == Item::kString)
    {
        motion.tree = true;
        motion.parameter = value.items[0].text;
        const Item& list = value.items[1];
        if (list.kind != Item::kList || list.items.empty())
        {
            error = "a blend tree is (\"parameter\", [(threshold, clip), ...]) with one child or more";
            return false;
        }
        for (const Item& child : list.items)
        {
            ChildModel model;
            if (child.kind != Item::kTuple || child.items.size() != 2 || !ToFloat(child.items[0], model.threshold))
            {
                error = "a blend-tree child is (threshold, clip)";
                return false;
            }
            if (!motion.children.empty() && model.threshold < motion.children.back().threshold)
            {
                error = "the thresholds of a blend tree ascend";
                return false;
            }
            if (!ResolveItem(child.items[1], resolve, "PPtr<AnimationClip>", model.clip, error))
                return false;
            motion.children.push_back(model);
        }
        return true;
    }
    ChildModel single;
    if (!ResolveItem(value, resolve, "PPtr<AnimationClip>", single.clip, error))
        return false;
    motion.children.push_back(single);
    return true;
}

bool ParseTransition(const Item& value, TransitionModel& transition, std::string& error)
{
    const char* form = "a transition is (\"destination\", duration, offset, [conditions][, interruptible][, toSelf])";
    const std::vector<Item>& f = value.items;
    if (value.kind != Item::kTuple || f.size() < 4 || f[0].kind != Item::kString ||
        !ToFloat(f[1], transition.duration) || !ToFloat(f[2], transition.offset) || f[3].kind != Item::kList)
    {
        error = form;
        return false;
    }
    transition.destination = f[0].text;
    for (size_t i = 4; i < f.size(); ++i)
    {
        if (IsWord(f[i], "interruptible"))
            transition.atomic = false;
        else if (IsWord(f[i], "toSelf"))
            transition.toSelf = true;
        else
        {
            error = form;
            return false;
        }
    }
    static const struct
    {
        const char* word;
        uint32_t mode;
        bool parameter;
        bool threshold;
    } kModes[] = {{"if", Kinemor::kConditionIf, true, false},
                  {"ifNot", Kinemor::kConditionIfNot, true, false},
                  {"greater", Kinemor::kConditionGreater, true, true},
                  {"less", Kinemor::kConditionLess, true, true},
                  {"exitTime", Kinemor::kConditionExitTime, false, true},
                  {"equals", Kinemor::kConditionEquals, true, true},
                  {"notEqual", Kinemor::kConditionNotEqual, true, true}};
    for (const Item& c : f[3].items)
    {
        ConditionModel condition;
        bool known = false;
        if (c.kind == Item::kTuple && !c.items.empty() && c.items[0].kind == Item::kWord)
            for (const auto& mode : kModes)
                if (c.items[0].text == mode.word)
                {
                    known = true;
                    condition.mode = mode.mode;
                    const size_t expected = 1 + (mode.parameter ? 1 : 0) + (mode.threshold ? 1 : 0);
                    float number = 0.0f;
                    if (c.items.size() != expected || (mode.parameter && c.items[1].kind != Item::kString) ||
                        (mode.threshold && !ToFloat(c.items.back(), number)))
                    {
                        error = std::string("the condition ") + mode.word + " is (" + mode.word +
                                (mode.parameter ? ", \"parameter\"" : "") + (mode.threshold ? ", number" : "") + ")";
                        return false;
                    }
                    if (mode.parameter)
                        condition.parameter = c.items[1].text;
                    (mode.mode == Kinemor::kConditionExitTime ? condition.exitTime : condition.threshold) = number;
                }
        if (!known)
        {
            error = "'" + c.text +
                    "' is no condition: (if|ifNot, \"parameter\"), (greater|less|equals|notEqual, "
                    "\"parameter\", number) or (exitTime, time)";
            return false;
        }
        transition.conditions.push_back(condition);
    }
    return true;
}

bool ParseParameter(const Item& value, ParameterModel& parameter, std::string& error)
{
    const char* form = "a parameter is (float|int|bool|trigger[, default])";
    if (value.kind != Item::kTuple || value.items.empty() || value.items.size() > 2 ||
        value.items[0].kind != Item::kWord)
    {
        error = form;
        return false;
    }
    const std::string& type = value.items[0].text;
    const bool given = value.items.size() == 2;
    if (type == "float")
    {
        parameter.type = Kinemor::kFloatType;
        if (given && !ToFloat(value.items[1], parameter.floatValue))
            error = "a float parameter's default is a finite number";
    }
    else if (type == "int")
    {
        parameter.type = Kinemor::kInt32Type;
        const Item& v = given ? value.items[1] : Item();
        if (given &&
            (v.kind != Item::kNumber || v.number != std::floor(v.number) || std::fabs(v.number) > 2147483647.0))
            error = "an int parameter's default is a whole number";
        else if (given)
            parameter.intValue = int32_t(v.number);
    }
    else if (type == "bool" || type == "trigger")
    {
        parameter.type = type == "bool" ? Kinemor::kBoolType : Kinemor::kTriggerType;
        if (given && !ToBool(value.items[1], parameter.boolValue))
            error = "a " + type + " parameter's default is true or false";
    }
    else
        error = form;
    return error.empty();
}

bool ParseLayerProperty(LayerModel& layer, const std::string& key, const Item& value, std::string& error)
{
    if (key == "weight")
    {
        if (!ToFloat(value, layer.weight))
            error = "a layer's weight is a finite number";
    }
    else if (key == "blending")
    {
        uint32_t code = 0;
        if (IsWord(value, "override") || IsWord(value, "additive"))
            layer.blending = value.text == "additive" ? 1 : 0;
        else if (ToWord32(value, code) && code <= 2147483647u)
            layer.blending = int32_t(code);
        else
            error = "a layer's blending is override, additive or a code";
    }
    else if (key == "bodyMask")
    {
        if (IsWord(value, "full"))
            Kinemor::FullHumanPoseMask(layer.bodyMask);
        else if (value.kind != Item::kTuple || value.items.size() != 2 ||
                 !ToWord32(value.items[0], layer.bodyMask.m_Word0) || !ToWord32(value.items[1], layer.bodyMask.m_Word1))
            error = "a body mask is full or (word0, word1)";
    }
    else if (key == "skeletonMask")
    {
        layer.skeletonMask.clear();
        if (value.kind != Item::kList)
            error = "a skeleton mask is [(\"path\", weight), ...]";
        for (const Item& entry : value.items)
        {
            SkeletonMaskElement element;
            if (entry.kind != Item::kTuple || entry.items.size() != 2 || entry.items[0].kind != Item::kString ||
                !ToFloat(entry.items[1], element.m_Weight))
            {
                error = "a skeleton mask is [(\"path\", weight), ...]";
                break;
            }
            element.m_PathHash = Hash(entry.items[0].text);
            layer.skeletonMask.push_back(element);
        }
    }
    else if (key == "ikPass" || key == "timing")
    {
        if (!ToBool(value, key == "ikPass" ? layer.ikPass : layer.timing))
            error = "a layer's " + key + " is true or false";
    }
    else
        error = "'" + key + "' is no layer property: weight, blending, bodyMask, skeletonMask, ikPass or timing";
    return error.empty();
}

bool ParseStateProperty(StateModel& state, const std::string& key, const Item& value, std::string& error)
{
    if (key == "speed" || key == "cycleOffset")
    {
        if (!ToFloat(value, key == "speed" ? state.speed : state.cycleOffset))
            error = "a state's " + key + " is a finite number";
    }
    else if (key == "tag")
    {
        if (value.kind != Item::kString)
            error = "a state's tag is a \"string\"";
        state.tag = value.text;
    }
    else if (key == "loop" || key == "mirror" || key == "ikOnFeet")
    {
        bool& flag = key == "loop" ? state.loop : key == "mirror" ? state.mirror : state.ikOnFeet;
        if (!ToBool(value, flag))
            error = "a state's " + key + " is true or false";
    }
    else
        error = "'" + key + "' is no state property: speed, cycleOffset, tag, loop, mirror or ikOnFeet";
    return error.empty();
}

// One line into the model. The head is the path's items, the value the parsed value.
bool ParseControllerLine(ControllerModel& model, const std::vector<Item>& head, const Item& value, int line,
                         const Resolver& resolve, std::string& error)
{
    const std::string& kind = head[0].text;
    if (kind == "parameter")
    {
        if (head.size() != 2 || head[1].kind != Item::kString)
        {
            error = "a parameter line is parameter \"name\" = (type[, default])";
            return false;
        }
        if (ControllerModel::Find(model.parameters, head[1].text))
        {
            error = "the parameter \"" + head[1].text + "\" is declared twice";
            return false;
        }
        ParameterModel parameter;
        parameter.name = head[1].text;
        if (!ParseParameter(value, parameter, error))
            return false;
        model.parameters.push_back(parameter);
        return true;
    }
    if (kind == "layer")
    {
        if ((head.size() != 2 && head.size() != 3) || head[1].kind != Item::kString ||
            (head.size() == 3 && head[2].kind != Item::kWord))
        {
            error = "a layer line is layer \"name\" = \"machine\", layer \"name\" synced = \"layer\" or layer \"name\" "
                    "<property> = value";
            return false;
        }
        LayerModel* layer = ControllerModel::Find(model.layers, head[1].text);
        const bool declares = head.size() == 2 || head[2].text == "synced";
        if (declares)
        {
            if (layer)
            {
                error = "the layer \"" + head[1].text + "\" is declared twice";
                return false;
            }
            if (value.kind != Item::kString)
            {
                error = "a layer plays a \"machine\" or is synced with a \"layer\"";
                return false;
            }
            LayerModel added;
            added.name = head[1].text;
            added.line = line;
            added.weight = model.layers.empty() ? 1.0f : 0.0f;
            Kinemor::FullHumanPoseMask(added.bodyMask);
            if (head.size() == 2)
                added.machine = value.text;
            else
            {
                LayerModel* source = ControllerModel::Find(model.layers, value.text);
                if (!source || source->syncedWith >= 0)
                {
                    error =
                        "a synced layer names an earlier layer that plays its own machine, not \"" + value.text + "\"";
                    return false;
                }
                added.syncedWith = int32_t(source - model.layers.data());
                added.machine = source->machine;
            }
            model.layers.push_back(added);
            return true;
        }
        if (!layer)
        {
            error = "the layer \"" + head[1].text + "\" is not declared before its properties";
            return false;
        }
        return ParseLayerProperty(*layer, head[2].text, value, error);
    }
    if (kind == "machine")
    {
        if (head.size() != 3 || head[1].kind != Item::kString || !IsWord(head[2], "default") ||
            value.kind != Item::kString)
        {
            error = "a machine line is machine \"name\" default = \"state\"";
            return false;
        }
        MachineModel& machine = model.Machine(head[1].text, line);
        machine.defaultState = value.text;
        machine.defaultLine = line;
        return true;
    }
    if (kind == "state")
    {
        if (head.size() < 3 || head.size() > 4 || head[1].kind != Item::kString || head[2].kind != Item::kString ||
            (head.size() == 4 && head[3].kind != Item::kString && head[3].kind != Item::kWord))
        {
            error = "a state line is state \"machine\" \"state\" [\"synced layer\" | property] = value";
            return false;
        }
        MachineModel& machine = model.Machine(head[1].text, line);
        StateModel* state = ControllerModel::Find(machine.states, head[2].text);
        if (head.size() == 3)
        {
            if (state)
            {
                error = "the state \"" + head[2].text + "\" of \"" + head[1].text + "\" is declared twice";
                return false;
            }
            StateModel added;
            added.name = head[2].text;
            added.line = line;
            if (!ParseMotion(value, resolve, added.motion, error))
                return false;
            machine.states.push_back(added);
            return true;
        }
        if (!state)
        {
            error = "the state \"" + head[2].text + "\" of \"" + head[1].text + "\" is not declared before its lines";
            return false;
        }
        if (head[3].kind == Item::kString)
        {
            if (state->syncedMotions.count(head[3].text))
            {
                error = "the motion of \"" + head[2].text + "\" for \"" + head[3].text + "\" is given twice";
                return false;
            }
            return ParseMotion(value, resolve, state->syncedMotions[head[3].text], error);
        }
        return ParseStateProperty(*state, head[3].text, value, error);
    }
    // transition
    if (head.size() != 3 || head[1].kind != Item::kString || (head[2].kind != Item::kString && !IsWord(head[2], "any")))
    {
        error = "a transition line is transition \"machine\" \"state\" = (...) or transition \"machine\" any = (...)";
        return false;
    }
    MachineModel& machine = model.Machine(head[1].text, line);
    TransitionModel transition;
    transition.line = line;
    if (!ParseTransition(value, transition, error))
        return false;
    if (head[2].kind == Item::kWord)
    {
        machine.anyState.push_back(transition);
        return true;
    }
    StateModel* state = ControllerModel::Find(machine.states, head[2].text);
    if (!state)
    {
        error = "the state \"" + head[2].text + "\" of \"" + head[1].text + "\" is not declared before its transitions";
        return false;
    }
    state->transitions.push_back(transition);
    return true;
}

// Checks the names the model's lines refer to and numbers the motion sets; false with the line.
bool CheckControllerModel(ControllerModel& model, int& errorLine, std::string& error)
{
    for (LayerModel& layer : model.layers)
    {
        MachineModel* machine = ControllerModel::Find(model.machines, layer.machine);
        if (!machine || machine->states.empty())
        {
            errorLine = layer.line;
            error = "the layer \"" + layer.name + "\" plays the machine \"" + layer.machine + "\", which has no state";
            return false;
        }
        if (layer.syncedWith >= 0)
            layer.motionSet = machine->motionSetCount++;
    }
    for (MachineModel& machine : model.machines)
    {
        bool played = false;
        for (const LayerModel& layer : model.layers)
            played = played || layer.machine == machine.name;
        if (!played)
        {
            errorLine = machine.line;
            error = "the machine \"" + machine.name + "\" is played by no layer";
            return false;
        }
        if (!machine.defaultState.empty() && !ControllerModel::Find(machine.states, machine.defaultState))
        {
            errorLine = machine.defaultLine;
            error = "the default state \"" + machine.defaultState + "\" is no state of \"" + machine.name + "\"";
            return false;
        }
        auto checkTransition = [&](const TransitionModel& transition)
        {
            errorLine = transition.line;
            if (!ControllerModel::Find(machine.states, transition.destination))
            {
                error = "the destination \"" + transition.destination + "\" is no state of \"" + machine.name + "\"";
                return false;
            }
            for (const ConditionModel& condition : transition.conditions)
            {
                if (condition.mode == Kinemor::kConditionExitTime)
                    continue;
                const ParameterModel* parameter = ControllerModel::Find(model.parameters, condition.parameter);
                if (!parameter)
                {
                    error = "the condition's parameter \"" + condition.parameter + "\" is not declared";
                    return false;
                }
                const bool flag = parameter->type == Kinemor::kBoolType || parameter->type == Kinemor::kTriggerType;
                const bool ordered = parameter->type == Kinemor::kFloatType || parameter->type == Kinemor::kInt32Type;
                const bool fits = condition.mode <= Kinemor::kConditionIfNot  ? flag
                                  : condition.mode <= Kinemor::kConditionLess ? ordered
                                                                              : parameter->type == Kinemor::kInt32Type;
                if (!fits)
                {
                    error = "the condition does not apply to the parameter \"" + condition.parameter +
                            "\" (if/ifNot: bool or trigger, greater/less: float or int, equals/notEqual: int)";
                    return false;
                }
            }
            return true;
        };
        for (const TransitionModel& transition : machine.anyState)
            if (!checkTransition(transition))
                return false;
        for (StateModel& state : machine.states)
        {
            for (const TransitionModel& transition : state.transitions)
                if (!checkTransition(transition))
                    return false;
            errorLine = state.line;
            std::vector<const MotionModel*> motions{&state.motion};
            for (const auto& synced : state.syncedMotions)
            {
                const LayerModel* layer = ControllerModel::Find(model.layers, synced.first);
                if (!layer || layer->syncedWith < 0 || layer->machine != machine.name)
                {
                    error = "\"" + synced.first + "\" is no layer synced with a layer playing \"" + machine.name + "\"";
                    return false;
                }
                motions.push_back(&synced.second);
            }
            for (const MotionModel* motion : motions)
            {
                if (!motion->tree)
                    continue;
                const ParameterModel* parameter = ControllerModel::Find(model.parameters, motion->parameter);
                if (!parameter || parameter->type != Kinemor::kFloatType)
                {
                    error = "the blend tree's parameter \"" + motion->parameter + "\" is no float parameter";
                    return false;
                }
            }
        }
    }
    return true;
}

// The motion of a state in a motion set.
const MotionModel& StateMotion(const ControllerModel& model, const MachineModel& machine, const StateModel& state,
                               uint32_t motionSet)
{
    static const MotionModel kNone;
    if (motionSet == 0)
        return state.motion;
    for (const LayerModel& layer : model.layers)
        if (layer.machine == machine.name && layer.syncedWith >= 0 && layer.motionSet == motionSet)
        {
            const auto found = state.syncedMotions.find(layer.name);
            return found == state.syncedMotions.end() ? kNone : found->second;
        }
    return kNone;
}

class ControllerWriter
{
public:
    explicit ControllerWriter(const ControllerModel& model) : m_Model(model), m_Allocator(4096) {}

    uint32_t Name(const std::string& text)
    {
        const uint32_t hash = Hash(text);
        if (!text.empty())
            m_TOS.emplace(hash, text);
        return hash;
    }

    Kinemor::BlendTreeConstant* Tree(const MotionModel& motion, uint32_t firstClip)
    {
        using namespace Kinemor;
        if (!motion.tree)
            return CreateBlendTreeConstant(firstClip, m_Allocator);
        const uint32_t children = uint32_t(motion.children.size());
        BlendTreeConstant* tree = memory::New<BlendTreeConstant>(m_Allocator);
        auto* nodes = memory::NewArray<OffsetPtr<BlendTreeNodeConstant>>(m_Allocator, children + 1);
        BlendTreeNodeConstant* root = CreateBlendTreeNodeConstant(m_Allocator, 16);
        uint32_t* indices = memory::NewArray<uint32_t>(m_Allocator, children);
        Blend1dDataConstant* data = memory::New<Blend1dDataConstant>(m_Allocator);
        float* thresholds = memory::NewArray<float>(m_Allocator, children);
        if (!tree || !nodes || !root || !indices || !data || !thresholds)
            return nullptr;
        root->m_BlendType = kBlend1d;
        root->m_BlendEventID = Name(motion.parameter);
        root->m_ChildCount = children;
        root->m_ChildIndices.Set(indices);
        data->m_ChildThresholdCount = children;
        data->m_ChildThresholdArray.Set(thresholds);
        root->m_Blend1dData.Set(data);
        nodes[0].Set(root);
        for (uint32_t c = 0; c < children; ++c)
        {
            BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(m_Allocator, 16);
            if (!leaf)
                return nullptr;
            leaf->m_ClipID = firstClip + c;
            leaf->m_Duration = 1.0f;
            nodes[c + 1].Set(leaf);
            indices[c] = c + 1;
            thresholds[c] = motion.children[c].threshold;
        }
        tree->m_NodeCount = children + 1;
        tree->m_NodeArray.Set(nodes);
        return tree;
    }

    Kinemor::TransitionConstant* Transition(const MachineModel& machine, const std::string& source,
                                            const TransitionModel& model)
    {
        using namespace Kinemor;
        TransitionConstant* transition = memory::New<TransitionConstant>(m_Allocator);
        const uint32_t count = uint32_t(model.conditions.size());
        auto* conditions = memory::NewArray<OffsetPtr<ConditionConstant>>(m_Allocator, count);
        if (!transition || (count && !conditions))
            return nullptr;
        for (uint32_t c = 0; c < count; ++c)
        {
            ConditionConstant* condition = memory::New<ConditionConstant>(m_Allocator);
            if (!condition)
                return nullptr;
            const ConditionModel& from = model.conditions[c];
            condition->m_ConditionMode = from.mode;
            condition->m_EventID = from.parameter.empty() ? 0 : Name(from.parameter);
            condition->m_EventThreshold = from.threshold;
            condition->m_ExitTime = from.exitTime;
            conditions[c].Set(condition);
        }
        transition->m_ConditionConstantCount = count;
        transition->m_ConditionConstantArray.Set(conditions);
        uint32_t destination = 0;
        while (machine.states[destination].name != model.destination)
            ++destination;
        transition->m_DestinationState = destination;
        const std::string target = machine.name + "." + model.destination;
        transition->m_ID =
            Name((source.empty() ? std::string("AnyState") : machine.name + "." + source) + " -> " + target);
        transition->m_TransitionDuration = model.duration;
        transition->m_TransitionOffset = model.offset;
        transition->m_Atomic = model.atomic;
        transition->m_CanTransitionToSelf = model.toSelf;
        return transition;
    }

    Kinemor::StateMachineConstant* Machine(const MachineModel& machine)
    {
        using namespace Kinemor;
        const uint32_t sets = machine.motionSetCount;
        std::vector<uint32_t> nextClip(sets, 0);
        std::vector<StateConstant*> states;
        for (const StateModel& state : machine.states)
        {
            std::vector<BlendTreeConstant*> trees(sets, nullptr);
            for (uint32_t set = 0; set < sets; ++set)
            {
                const MotionModel& motion = StateMotion(m_Model, machine, state, set);
                if (!motion.present)
                    continue;
                trees[set] = Tree(motion, nextClip[set]);
                if (!trees[set])
                    return nullptr;
                nextClip[set] += uint32_t(motion.children.size());
            }
            std::vector<TransitionConstant*> transitions;
            for (const TransitionModel& transition : state.transitions)
            {
                transitions.push_back(Transition(machine, state.name, transition));
                if (!transitions.back())
                    return nullptr;
            }
            StateConstant* made = CreateStateConstant(transitions.data(), uint32_t(transitions.size()), state.speed,
                                                      state.ikOnFeet, state.mirror, state.cycleOffset, trees.data(),
                                                      sets, Name(state.name), Name(machine.name + "." + state.name),
                                                      state.tag.empty() ? 0 : Name(state.tag), state.loop, m_Allocator);
            if (!made)
                return nullptr;
            states.push_back(made);
        }
        std::vector<TransitionConstant*> any;
        for (const TransitionModel& transition : machine.anyState)
        {
            any.push_back(Transition(machine, "", transition));
            if (!any.back())
                return nullptr;
        }
        uint32_t defaultState = 0;
        while (!machine.defaultState.empty() && machine.states[defaultState].name != machine.defaultState)
            ++defaultState;
        return CreateStateMachineConstant(states.data(), uint32_t(states.size()), defaultState, any.data(),
                                          uint32_t(any.size()), sets, m_Allocator);
    }

    bool Write(AnimatorController& controller, std::string& error)
    {
        using namespace Kinemor;
        ControllerConstant* constant = memory::New<ControllerConstant>(m_Allocator);
        const uint32_t parameterCount = uint32_t(m_Model.parameters.size());
        std::vector<uint32_t> types;
        for (const ParameterModel& parameter : m_Model.parameters)
            types.push_back(parameter.type);
        ValueArrayConstant* values = parameterCount
                                         ? CreateValueArrayConstant(types.data(), parameterCount, m_Allocator)
                                         : memory::New<ValueArrayConstant>(m_Allocator);
        ValueArray* defaults = values ? CreateValueArray(*values, m_Allocator) : nullptr;
        if (!constant || !values || !defaults)
        {
            error = "no memory for the controller constant";
            return false;
        }
        for (uint32_t p = 0; p < parameterCount; ++p)
        {
            ValueConstant& value = values->m_ValueArray.Get()[p];
            const ParameterModel& parameter = m_Model.parameters[p];
            value.m_ID = Name(parameter.name);
            if (parameter.type == kFloatType)
                defaults->m_FloatValues.Get()[value.m_Index] = parameter.floatValue;
            else if (parameter.type == kInt32Type)
                defaults->m_IntValues.Get()[value.m_Index] = parameter.intValue;
            else
                defaults->m_BoolValues.Get()[value.m_Index] = parameter.boolValue;
        }
        constant->m_Values.Set(values);
        constant->m_DefaultValues.Set(defaults);

        const uint32_t machineCount = uint32_t(m_Model.machines.size());
        auto* machines = memory::NewArray<OffsetPtr<StateMachineConstant>>(m_Allocator, machineCount);
        for (uint32_t m = 0; m < machineCount; ++m)
        {
            StateMachineConstant* machine = Machine(m_Model.machines[m]);
            if (!machine)
            {
                error = "no memory for the state machine \"" + m_Model.machines[m].name + "\"";
                return false;
            }
            machines[m].Set(machine);
        }
        constant->m_StateMachineCount = machineCount;
        constant->m_StateMachineArray.Set(machines);

        const uint32_t layerCount = uint32_t(m_Model.layers.size());
        auto* layers = memory::NewArray<OffsetPtr<LayerConstant>>(m_Allocator, layerCount);
        AnimatorController::AnimationClipVector clips;
        for (uint32_t l = 0; l < layerCount; ++l)
        {
            const LayerModel& model = m_Model.layers[l];
            LayerConstant* layer = memory::New<LayerConstant>(m_Allocator);
            SkeletonMask* mask = memory::New<SkeletonMask>(m_Allocator);
            const uint32_t maskCount = uint32_t(model.skeletonMask.size());
            SkeletonMaskElement* elements = memory::NewArray<SkeletonMaskElement>(m_Allocator, maskCount);
            if (!layer || !mask || (maskCount && !elements))
            {
                error = "no memory for the layer \"" + model.name + "\"";
                return false;
            }
            std::copy(model.skeletonMask.begin(), model.skeletonMask.end(), elements);
            mask->m_Count = maskCount;
            mask->m_Data.Set(elements);
            uint32_t machineIndex = 0;
            while (m_Model.machines[machineIndex].name != model.machine)
                ++machineIndex;
            layer->m_StateMachineIndex = machineIndex;
            layer->m_StateMachineMotionSetIndex = model.motionSet;
            layer->m_BodyMask = model.bodyMask;
            layer->m_SkeletonMask.Set(mask);
            layer->m_Binding = Name(model.name);
            layer->m_LayerBlendingMode = model.blending;
            layer->m_DefaultWeight = model.weight;
            layer->m_IKPass = model.ikPass;
            layer->m_SyncedLayerAffectsTiming = model.timing;
            layers[l].Set(layer);
            // The clip list: the layer's leaves, state by state, in leaf order.
            const MachineModel& machine = m_Model.machines[machineIndex];
            for (const StateModel& state : machine.states)
            {
                const MotionModel& motion = StateMotion(m_Model, machine, state, model.motionSet);
                if (motion.present)
                    for (const ChildModel& child : motion.children)
                        clips.push_back(PPtr<AnimationClip>(child.clip));
            }
        }
        constant->m_LayerCount = layerCount;
        constant->m_LayerArray.Set(layers);
        controller.SetAsset(*constant, m_TOS, clips);
        if (!controller.GetControllerConstant())
        {
            error = "the controller constant could not be copied";
            return false;
        }
        if (const char* bad = FindBadControllerIndex(*controller.GetControllerConstant(), clips.size()))
        {
            error = std::string("the built controller's ") + bad + " is out of range";
            return false;
        }
        return true;
    }

    void AddPathNames(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths)
            Name(path);
    }

private:
    const ControllerModel& m_Model;
    Kinemor::memory::ChainedAllocator m_Allocator;
    AnimatorController::TOSMap m_TOS;
};

bool BuildController(AnimatorController& controller, const std::vector<DataFieldAssignment>& assignments,
                     const Resolver& resolve, int& errorLine, std::string& error)
{
    ControllerModel model;
    std::vector<std::string> maskPaths;
    bool any = false;
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (!IsAnimatorContentAssignment("AnimatorController", assignment.path))
            continue;
        any = true;
        errorLine = assignment.line;
        std::vector<Item> head;
        Item value;
        std::string reason;
        const std::string kind = assignment.path.substr(0, assignment.path.find(' '));
        if (!ItemParser(assignment.path).ParseSequence(head, reason) ||
            !ItemParser(assignment.value).ParseWhole(value, reason) ||
            !ParseControllerLine(model, head, value, assignment.line, resolve, reason))
        {
            error = kind + ": " + reason;
            return false;
        }
        if (kind == "layer" && head.size() == 3 && head[2].text == "skeletonMask")
            for (const Item& entry : value.items)
                maskPaths.push_back(entry.items[0].text);
    }
    if (!any)
        return true;
    if (model.layers.empty())
    {
        error = "layer: a controller plays at least one layer";
        return false;
    }
    if (!CheckControllerModel(model, errorLine, error))
        return false;
    ControllerWriter writer(model);
    writer.AddPathNames(maskPaths);
    errorLine = model.layers.front().line;
    return writer.Write(controller, error);
}

// ----------------------------------------------------------------------------------- animator clips

// One binding's curves: w values per time.
struct CurveSource
{
    GenericBinding binding;
    uint32_t width = 1;
    std::function<void(float, float*)> sample;
    std::pair<float, float> range;
    bool constant = true;
    int32_t humanSlot = -1; // a human value's slot (class 95 on one of the value names)
};

template<class Curve, class Value>
bool CurveIsConstant(const Curve& curve, const Value& first)
{
    for (int k = 0; k < curve.GetKeyCount(); ++k)
        if (std::memcmp(&curve.GetKey(k).value, &first, sizeof(Value)) != 0)
            return false;
    return true;
}

const uint32_t kMaxDenseValues = 16u << 20;

// humanoid: the curves of the human value names make a humanoid clip with its loop constants.
bool BuildAnimatorClip(AnimationClip& clip, bool humanoid, std::string& error)
{
    using namespace Kinemor;
    if (!clip.GetPPtrCurves().empty())
    {
        error = "an animator clip has no object-reference curves";
        return false;
    }
    // The curves are copied out: the clip's curve lists go, the muscle clip holds them.
    AnimationClip::Vector3Curves positions = clip.GetPositionCurves();
    AnimationClip::QuaternionCurves rotations = clip.GetRotationCurves();
    AnimationClip::Vector3Curves scales = clip.GetScaleCurves();
    AnimationClip::FloatCurves floats = clip.GetFloatCurves();
    const std::pair<float, float> range = clip.GetRange();
    clip.ClearCurves();

    std::vector<CurveSource> sources;
    auto vector3 = [&](Vector3Curve& curve, uint32_t attribute)
    {
        CurveSource source;
        source.binding.path = Hash(curve.path);
        source.binding.attribute = attribute;
        source.binding.classID = 4;
        source.width = 3;
        source.constant = curve.curve.GetKeyCount() == 0 || CurveIsConstant(curve.curve, curve.curve.GetKey(0).value);
        AnimationCurveVec3* c = &curve.curve;
        source.sample = [c](float t, float* out)
        {
            const Vector3f v = c->GetKeyCount() ? c->EvaluateClamp(t) : Vector3f(0.0f, 0.0f, 0.0f);
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        };
        sources.push_back(source);
    };
    for (Vector3Curve& curve : positions)
        vector3(curve, 1);
    for (QuaternionCurve& curve : rotations)
    {
        CurveSource source;
        source.binding.path = Hash(curve.path);
        source.binding.attribute = 2;
        source.binding.classID = 4;
        source.width = 4;
        source.constant = curve.curve.GetKeyCount() == 0 || CurveIsConstant(curve.curve, curve.curve.GetKey(0).value);
        AnimationCurveQuat* c = &curve.curve;
        source.sample = [c](float t, float* out)
        {
            const Quaternionf q = c->GetKeyCount() ? c->EvaluateClamp(t) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            out[0] = q.x;
            out[1] = q.y;
            out[2] = q.z;
            out[3] = q.w;
        };
        sources.push_back(source);
    }
    for (Vector3Curve& curve : scales)
        vector3(curve, 3);
    for (FloatCurve& curve : floats)
    {
        CurveSource source;
        source.binding.path = Hash(curve.path);
        source.binding.attribute = Hash(curve.attribute);
        source.binding.classID = uint16_t(curve.classID);
        source.binding.script = PPtr<Object>(curve.script.GetInstanceID());
        if (curve.classID == ClassID::Animator)
        {
            source.humanSlot = FindHumanValueSlot(source.binding.attribute);
            if (source.humanSlot >= 0)
                source.binding.customType = 8;
        }
        source.constant = curve.curve.GetKeyCount() == 0 || CurveIsConstant(curve.curve, curve.curve.GetKey(0).value);
        AnimationCurve* c = &curve.curve;
        source.sample = [c](float t, float* out) { *out = c->GetKeyCount() ? c->EvaluateClamp(t) : 0.0f; };
        sources.push_back(source);
    }
    // Dense bindings first, then the constant ones: curve values are numbered dense, then constant.
    std::stable_partition(sources.begin(), sources.end(), [](const CurveSource& s) { return !s.constant; });

    ClipMuscleConstant* muscle = clip.EnsureMuscleClip();
    memory::Allocator& allocator = clip.GetClipAllocator();
    Clip* packed = muscle ? memory::New<Clip>(allocator) : nullptr;
    ValueArrayConstant* binding = packed ? memory::New<ValueArrayConstant>(allocator) : nullptr;
    if (!binding)
    {
        error = "no memory for the muscle clip";
        return false;
    }
    uint32_t denseCount = 0, constantCount = 0;
    for (const CurveSource& source : sources)
        (source.constant ? constantCount : denseCount) += source.width;
    const float start = range.first;
    const float stop = range.second;
    const float rate = clip.GetSampleRate() > 0.0f ? clip.GetSampleRate() : 60.0f;
    // The dense block holds every frame of every animated curve: bounded, so a long clip at a high
    // rate is refused rather than filling the memory.
    const double frameCount = denseCount ? std::ceil(double(stop - start) * rate - 1e-4) + 1.0 : 0.0;
    if (frameCount * denseCount > double(kMaxDenseValues))
    {
        error = "the clip's " + std::to_string(denseCount) + " animated values over " + std::to_string(stop - start) +
                " seconds at " + std::to_string(rate) + " frames per second exceed " + std::to_string(kMaxDenseValues) +
                " samples";
        return false;
    }
    const int32_t frames = int32_t(frameCount);
    float* dense = memory::NewArray<float>(allocator, uint32_t(frames) * denseCount);
    float* constants = memory::NewArray<float>(allocator, constantCount);
    ValueDelta* deltas = memory::NewArray<ValueDelta>(allocator, denseCount + constantCount);
    if ((denseCount && !dense) || (constantCount && !constants) || (denseCount + constantCount && !deltas))
    {
        error = "no memory for the muscle clip's curves";
        return false;
    }
    std::vector<float> values(4);
    uint32_t curve = 0;
    for (const CurveSource& source : sources)
    {
        if (source.constant)
            source.sample(start, constants + (curve - denseCount));
        else
            for (int32_t f = 0; f < frames; ++f)
                source.sample(std::min(stop, start + float(f) / rate), dense + size_t(f) * denseCount + curve);
        for (uint32_t k = 0; k < source.width; ++k)
        {
            source.sample(start, values.data());
            deltas[curve + k].m_Start = values[k];
            source.sample(stop, values.data());
            deltas[curve + k].m_Stop = values[k];
        }
        if (source.humanSlot >= 0)
            muscle->m_IndexArray[source.humanSlot] = int32_t(curve);
        curve += source.width;
        clip.GetBindingConstant().genericBindings.push_back(source.binding);
    }
    packed->m_DenseClip.m_FrameCount = frames;
    packed->m_DenseClip.m_CurveCount = denseCount;
    packed->m_DenseClip.m_SampleRate = rate;
    packed->m_DenseClip.m_BeginTime = start;
    packed->m_DenseClip.m_SampleArrayCount = uint32_t(frames) * denseCount;
    packed->m_DenseClip.m_SampleArray.Set(dense);
    packed->m_ConstantClip.dataCount = constantCount;
    packed->m_ConstantClip.data.Set(constants);
    packed->m_Binding.Set(binding);
    muscle->m_Clip.Set(packed);
    muscle->m_StartTime = start;
    muscle->m_StopTime = stop;
    muscle->m_ValueArrayDeltaCount = denseCount + constantCount;
    muscle->m_ValueArrayDelta.Set(deltas);
    // The motion transforms: the motion curves' values at the start and the stop.
    for (int end = 0; end < 2; ++end)
    {
        xform& x = end == 0 ? muscle->m_MotionStartX : muscle->m_MotionStopX;
        float lanes[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        for (const CurveSource& source : sources)
            if (source.humanSlot >= 0 && source.humanSlot < 7)
                source.sample(end == 0 ? start : stop, &lanes[source.humanSlot]);
        x.t = float4(lanes[0], lanes[1], lanes[2], 0.0f);
        x.q = float4(lanes[3], lanes[4], lanes[5], lanes[6]);
    }
    clip.SetAnimationType(AnimationClip::kGeneric);
    if (humanoid)
    {
        // The start transforms and the loop's delta pose from the packed curves, sampled as the
        // player samples them; the import options are the clip's m_MuscleClip lines.
        memory::KinemorAllocator scratch(kMemAnimation);
        ClipMemory* sampling = CreateClipMemory(*packed, denseCount + constantCount, scratch);
        if (!sampling && denseCount + constantCount)
        {
            error = "no memory to sample the humanoid clip";
            return false;
        }
        ComputeHumanClipLoopConstants(*muscle, sampling);
        DestroyClipMemory(sampling, scratch);
        clip.SetAnimationType(AnimationClip::kHumanoid);
    }
    const uint32_t size = MeasureAnimationClipMuscleBlob(clip);
    if (size == 0)
    {
        error = "the clip's muscle clip could not be measured";
        return false;
    }
    clip.SetMuscleClipSize(size);
    return true;
}

bool ApplyClipLines(AnimationClip& clip, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                    std::string& error)
{
    const DataFieldAssignment* typeLine = nullptr;
    for (const DataFieldAssignment& assignment : assignments)
        if (assignment.path == "m_AnimationType")
            typeLine = &assignment;
    if (!typeLine)
        return true;
    errorLine = typeLine->line;
    Item value;
    uint32_t type = 0;
    if (!ItemParser(typeLine->value).ParseWhole(value, error) || !ToWord32(value, type) ||
        (type != AnimationClip::kLegacy && type != AnimationClip::kGeneric && type != AnimationClip::kHumanoid))
    {
        error = "m_AnimationType: a described clip is legacy (1), an animator clip (2) or a humanoid clip (3)";
        return false;
    }
    if (type == AnimationClip::kLegacy)
        return true;
    if (!BuildAnimatorClip(clip, type == AnimationClip::kHumanoid, error))
    {
        error = "m_AnimationType: " + error;
        return false;
    }
    return true;
}
// --------------------------------------------------------------------------- override controllers

// `controller = (<controller>)` and `override = ((<original clip>), (<override clip> | null))`.
bool BuildOverrideController(AnimatorOverrideController& controller, const std::vector<DataFieldAssignment>& assignments,
                             const Resolver& resolve, int& errorLine, std::string& error)
{
    int32_t baseID = 0;
    bool any = false;
    AnimatorOverrideController::OverrideList overrides;
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (assignment.path != "controller" && assignment.path != "override")
            continue;
        any = true;
        errorLine = assignment.line;
        Item value;
        if (!ItemParser(assignment.value).ParseWhole(value, error))
        {
            error = assignment.path + ": " + error;
            return false;
        }
        if (assignment.path == "controller")
        {
            if (!ResolveItem(value, resolve, "PPtr<RuntimeAnimatorController>", baseID, error))
            {
                error = "controller: " + error;
                return false;
            }
            continue;
        }
        int32_t original = 0, replacement = 0;
        if (value.kind != Item::kTuple || value.items.size() != 2)
        {
            error = "override: an override is ((<original clip>), (<override clip>) | null)";
            return false;
        }
        if (!ResolveItem(value.items[0], resolve, "PPtr<AnimationClip>", original, error) ||
            !ResolveItem(value.items[1], resolve, "PPtr<AnimationClip>", replacement, error))
        {
            error = "override: " + error;
            return false;
        }
        if (original == 0)
        {
            error = "override: the original clip is a clip, not null";
            return false;
        }
        for (const AnimationClipOverride& entry : overrides)
            if (entry.m_OriginalClip.GetInstanceID() == original)
            {
                error = "override: the original clip is overridden twice";
                return false;
            }
        overrides.push_back(AnimationClipOverride{PPtr<AnimationClip>(original), PPtr<AnimationClip>(replacement)});
    }
    if (!any)
        return true;
    controller.SetAsset(PPtr<RuntimeAnimatorController>(baseID), overrides);
    return true;
}
} // namespace AnimatorContentDetail

bool IsAnimatorContentAssignment(const std::string& className, const std::string& path)
{
    if (className == "Avatar")
        return path == "skeleton" || path == "rootMotion" || path.compare(0, 6, "human ") == 0 ||
               AnimatorContentDetail::IsHumanSetting(path);
    if (className == "AnimatorOverrideController")
        return path == "controller" || path == "override";
    if (className == "AnimationClip")
        return path == "m_AnimationType";
    if (className != "AnimatorController")
        return false;
    const std::string word = path.substr(0, path.find(' '));
    return path.find(' ') != std::string::npos &&
           (word == "parameter" || word == "layer" || word == "machine" || word == "state" || word == "transition");
}

bool ApplyAnimatorContent(Object& object, const std::vector<DataFieldAssignment>& assignments,
                          const AnimatorContentDetail::Resolver& resolve, int& errorLine, std::string& error)
{
    using namespace AnimatorContentDetail;
    if (Avatar* avatar = dynamic_cast<Avatar*>(&object))
        return BuildAvatar(*avatar, assignments, resolve, errorLine, error);
    if (AnimatorOverrideController* overrides = dynamic_cast<AnimatorOverrideController*>(&object))
        return BuildOverrideController(*overrides, assignments, resolve, errorLine, error);
    if (AnimatorController* controller = dynamic_cast<AnimatorController*>(&object))
        return BuildController(*controller, assignments, resolve, errorLine, error);
    if (AnimationClip* clip = dynamic_cast<AnimationClip*>(&object))
        return ApplyClipLines(*clip, assignments, errorLine, error);
    return true;
}
