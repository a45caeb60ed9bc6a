// The curve bindings' hot paths, each against a reference run in the same process:
//  - binding 100 curves (60 transform curves, 40 float fields of transforms) against a hierarchy
//    of 30 transforms, against resolving the same paths with FindByPath and the same attributes
//    in a prebuilt map from attribute text to field offset (bound 3);
//  - inserting 10,000 curve IDs into a fresh CurveIDLookup, against std::unordered_map with the
//    same hash (bound 2);
//  - writing 1,000 bound float and bool curves (the animator's and the legacy record), against a
//    plain loop storing the same values at the same addresses (bound 1.5);
//  - writing 100 bound script fields, each resolved from its behaviour's current instance,
//    against the same plain loop (bound 2). The instance is a block standing in for a managed
//    object: the resolution reads the behaviour's cached instance exactly as with Mono.

#include "Runtime/Animation/Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
struct Hierarchy
{
    GameObject* root = nullptr;
    std::vector<std::string> paths; // of the 29 transforms below the root
};

// A root with three chains of 3 and their side branches: 30 transforms, paths up to 4 deep.
Hierarchy& BenchmarkHierarchy()
{
    static Hierarchy hierarchy = [] {
        StartAnimationBenchmarkObjectModel();
        Hierarchy h;
        h.root = GameObject::Internal_CreateGameObject("Root");
        std::vector<std::pair<Transform*, std::string>> level = {{h.root->GetTransformPtr(), ""}};
        int made = 1;
        for (int depth = 0; made < 30; ++depth)
        {
            std::vector<std::pair<Transform*, std::string>> next;
            for (auto& parent : level)
                for (int c = 0; c < 3 && made < 30; ++c, ++made)
                {
                    const std::string name = "Bone" + std::to_string(depth) + "_" + std::to_string(c);
                    GameObject* child = GameObject::Internal_CreateGameObject(name.c_str());
                    child->GetTransformPtr()->SetParent(parent.first);
                    const std::string path = parent.second.empty() ? name : parent.second + "/" + name;
                    h.paths.push_back(path);
                    next.push_back({child->GetTransformPtr(), path});
                }
            level = next;
        }
        return h;
    }();
    return hierarchy;
}

const char* const kTransformAttributes[3] = {"m_LocalPosition", "m_LocalRotation", "m_LocalScale"};
const char* const kFloatAttributes[10] = {"m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z",
                                          "m_LocalScale.x",    "m_LocalScale.y",    "m_LocalScale.z",
                                          "m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z",
                                          "m_LocalRotation.w"};

void BM_BindCurvesAgainstAHierarchy(benchmark::State& state)
{
    Hierarchy& h = BenchmarkHierarchy();
    Transform& root = *h.root->GetTransformPtr();
    CurveIDLookup lookup;
    std::vector<CurveID> ids;
    for (int i = 0; i < 60; ++i)
        ids.push_back(CurveID(h.paths[size_t(i % 29)].c_str(), ClassID::Transform, kTransformAttributes[i / 29 % 3], nullptr));
    for (int i = 0; i < 40; ++i)
        ids.push_back(CurveID(h.paths[size_t((i * 7) % 29)].c_str(), ClassID::Transform, kFloatAttributes[i % 10], nullptr));
    for (const CurveID& id : ids)
        lookup.Insert(id);
    // The reference's prebuilt attribute table: text to byte offset in the transform.
    std::unordered_map<std::string, ptrdiff_t> offsets;
    const char* base = reinterpret_cast<const char*>(&root);
    offsets["m_LocalPosition"] = reinterpret_cast<const char*>(&root.GetLocalPosition()) - base;
    offsets["m_LocalRotation"] = reinterpret_cast<const char*>(&root.GetLocalRotation()) - base;
    offsets["m_LocalScale"] = reinterpret_cast<const char*>(&root.GetLocalScale()) - base;
    for (int a = 0; a < 10; ++a)
        offsets[kFloatAttributes[a]] = offsets[std::string(kFloatAttributes[a]).substr(0, std::string(kFloatAttributes[a]).find('.'))] +
                                       ptrdiff_t(sizeof(float)) * (a < 9 ? a % 3 : 3);
    GenericAnimationBinding& binding = GetGenericBindingCache();
    std::vector<BoundCurve> bound;
    std::vector<Transform*> affected;
    std::vector<void*> targets(ids.size());
    binding.BindCurves(lookup, root, bound, affected); // the type tree of the class, once

    RunAgainstReference(
        state,
        // Both sides answer how many curves found their target.
        [&] {
            benchmark::DoNotOptimize(binding.BindCurves(lookup, root, bound, affected));
            benchmark::DoNotOptimize(bound.data());
            size_t found = 0;
            for (const BoundCurve& c : bound)
                found += c.GetKind() != BoundCurve::kUnbound;
            return found;
        },
        [&] {
            size_t count = 0;
            for (size_t i = 0; i < ids.size(); ++i)
            {
                Transform* t = root.FindByPath(ids[i].path.c_str());
                auto found = offsets.find(ids[i].attribute);
                targets[i] = t && found != offsets.end() ? reinterpret_cast<char*>(t) + found->second : nullptr;
                count += targets[i] != nullptr;
            }
            benchmark::DoNotOptimize(targets.data());
            return count;
        });
}
BENCHMARK(BM_BindCurvesAgainstAHierarchy)->UseManualTime();

struct CurveIDHasher
{
    size_t operator()(const CurveID& id) const { return id.hash; }
};

void BM_CurveIDLookupInsert(benchmark::State& state)
{
    std::vector<CurveID> ids;
    for (int i = 0; i < 10000; ++i)
    {
        const std::string path = "Root/Spine/Bone" + std::to_string(i % 113) + "/Tip" + std::to_string(i);
        ids.push_back(CurveID(path.c_str(), ClassID::Transform, i % 2 ? "m_LocalPosition" : "m_LocalRotation", nullptr));
    }
    RunAgainstReference(
        state,
        // Both sides answer the number of distinct keys they hold.
        [&] {
            CurveIDLookup lookup;
            int last = -1;
            for (const CurveID& id : ids)
            {
                const int index = lookup.Insert(id);
                benchmark::DoNotOptimize(index);
                last = std::max(last, index);
            }
            return size_t(last + 1);
        },
        [&] {
            std::unordered_map<CurveID, int, CurveIDHasher> map;
            for (const CurveID& id : ids)
                benchmark::DoNotOptimize(map.emplace(id, int(map.size())).first->second);
            return map.size();
        });
}
BENCHMARK(BM_CurveIDLookupInsert)->UseManualTime();

// 1,000 targets: floats and bool bytes alternating in blocks, as fields of components lie.
struct FieldBlock
{
    float floats[500];
    uint8_t bools[500];
};

float FrameValue(int frame, int i) { return float((frame + i) % 7) * 0.25f - 0.5f; }

// The reference of the field-writing rows: the frame's values stored straight through the
// curves' targets, a float or a bool byte by the target's place in the block.
template <typename Curve>
void WriteFieldsDirectly(const std::vector<Curve>& curves, int frame)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float v = FrameValue(frame, i);
        if (i % 2)
            *static_cast<uint8_t*>(curves[size_t(i)].target) = v > 0.001f || v < -0.001f;
        else
            *static_cast<float*>(curves[size_t(i)].target) = v;
    }
}

// Empty when the block holds the frame's values, else the first target that does not.
std::string CheckFrameValues(const FieldBlock& block, int frame)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float v = FrameValue(frame, i);
        if (i % 2 ? block.bools[i / 2] != uint8_t(v > 0.001f || v < -0.001f) : block.floats[i / 2] != v)
            return "target " + std::to_string(i) + " does not hold frame " + std::to_string(frame) + "'s value";
    }
    return std::string();
}

void BM_WriteBoundFieldsAnimator(benchmark::State& state)
{
    static FieldBlock block;
    std::vector<AnimatorBoundCurve> curves(1000);
    for (int i = 0; i < 1000; ++i)
    {
        AnimatorBoundCurve& c = curves[size_t(i)];
        c.kind = i % 2 ? AnimatorBoundCurve::kBoolField : AnimatorBoundCurve::kFloatField;
        c.target = i % 2 ? static_cast<void*>(&block.bools[i / 2]) : static_cast<void*>(&block.floats[i / 2]);
    }
    int frame = 0;
    RunAgainstReference(
        state,
        [&] {
            ++frame;
            for (int i = 0; i < 1000; ++i)
                curves[size_t(i)].SetFloatValue(FrameValue(frame, i));
            benchmark::DoNotOptimize(&block);
        },
        [&] {
            ++frame;
            WriteFieldsDirectly(curves, frame);
            benchmark::DoNotOptimize(&block);
        },
        // The block holds the values of the frame the later side wrote.
        [&] { return CheckFrameValues(block, frame); });
}
BENCHMARK(BM_WriteBoundFieldsAnimator)->UseManualTime();

void BM_WriteBoundFieldsLegacy(benchmark::State& state)
{
    static FieldBlock block;
    std::vector<BoundCurve> curves(1000);
    for (int i = 0; i < 1000; ++i)
    {
        BoundCurve& c = curves[size_t(i)];
        c.kindWord = i % 2 ? BoundCurve::kBoolField : BoundCurve::kFloatField;
        c.target = i % 2 ? static_cast<void*>(&block.bools[i / 2]) : static_cast<void*>(&block.floats[i / 2]);
    }
    int frame = 0;
    RunAgainstReference(
        state,
        [&] {
            ++frame;
            for (int i = 0; i < 1000; ++i)
                BoundCurve::SetFloatValue(curves[size_t(i)], FrameValue(frame, i));
            benchmark::DoNotOptimize(&block);
        },
        [&] {
            ++frame;
            WriteFieldsDirectly(curves, frame);
            benchmark::DoNotOptimize(&block);
        },
        // The block holds the values of the frame the later side wrote.
        [&] { return CheckFrameValues(block, frame); });
}
BENCHMARK(BM_WriteBoundFieldsLegacy)->UseManualTime();

void BM_WriteBoundScriptFields(benchmark::State& state)
{
    Hierarchy& h = BenchmarkHierarchy();
    // Ten behaviours' instances of ten float fields each, after a 16-byte object header.
    static float instances[10][4 + 10];
    std::vector<GameObject*> owners;
    std::vector<AnimatorBoundCurve> curves(100);
    for (int b = 0; b < 10; ++b)
    {
        GameObject* owner = GameObject::Internal_CreateGameObject("Behaviour");
        Object::SetCachedScriptingObject(*owner, instances[b]);
        owners.push_back(owner);
        for (int f = 0; f < 10; ++f)
        {
            AnimatorBoundCurve& c = curves[size_t(b * 10 + f)];
            c.kind = AnimatorBoundCurve::kFloatField;
            c.targetObject = owner;
            c.scriptFieldOffset = int32_t(sizeof(float) * size_t(4 + f));
        }
    }
    (void)h;
    int frame = 0;
    RunAgainstReference(
        state,
        [&] {
            ++frame;
            for (int i = 0; i < 100; ++i)
                curves[size_t(i)].SetFloatValue(FrameValue(frame, i));
            benchmark::DoNotOptimize(instances);
        },
        [&] {
            ++frame;
            for (int i = 0; i < 100; ++i)
                instances[i / 10][4 + i % 10] = FrameValue(frame, i);
            benchmark::DoNotOptimize(instances);
        },
        [&] {
            // The fields hold the values of the frame the later side wrote.
            for (int i = 0; i < 100; ++i)
                if (instances[i / 10][4 + i % 10] != FrameValue(frame, i))
                    return "field " + std::to_string(i) + " does not hold frame " + std::to_string(frame) + "'s value";
            return std::string();
        });
    for (GameObject* owner : owners)
    {
        Object::SetCachedScriptingObject(*owner, nullptr);
        DestroyGameObjectHierarchy(*owner);
    }
}
BENCHMARK(BM_WriteBoundScriptFields)->UseManualTime();
} // namespace
