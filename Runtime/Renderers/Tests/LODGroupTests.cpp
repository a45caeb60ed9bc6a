// Level-of-detail groups: the per-camera selection (bias, maximum level, cull distance,
// orthographic cameras, cross-fade, forced levels) against real groups and a double-precision
// reference, the registration of renderers into the scene nodes, culling end to end, bounds from
// the renderers, and the stored form.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <random>

namespace
{
const float kFactor60 = 2.0f * std::tan(60.0f * float(M_PI) / 360.0f);

struct Selection
{
    uint32_t mask;
    float fade;
};

class LODGroupTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        ASSERT_NE(nullptr, GetLODGroupManager());
        GetLODGroupManager()->SetLODBias(1.0f);
        GetLODGroupManager()->SetMaximumLOD(0);
        log.emplace(LogRecorder::kPreprocess);
    }
    void TearDown() override
    {
        log.reset();
        GetLODGroupManager()->SetLODBias(1.0f);
        GetLODGroupManager()->SetMaximumLOD(0);
        RenderersTest::TearDown();
    }

    // A group at the origin with the levels' heights; renderers[i] lists level i's renderers.
    LODGroup* MakeGroup(const char* name, const std::vector<float>& heights,
                        const std::vector<std::vector<Renderer*>>& renderers = {}, float transition = 0.0f)
    {
        GameObject* go = MakeGameObject(name);
        LODGroup* group = static_cast<LODGroup*>(AddComponentOfClass(*go, ClassID::LODGroup));
        group->SetScreenRelativeTransitionHeight(transition);
        group->SetLODS(Levels(heights, renderers));
        return group;
    }

    static LODGroup::LODArray Levels(const std::vector<float>& heights, const std::vector<std::vector<Renderer*>>& renderers)
    {
        LODGroup::LODArray lods;
        for (size_t i = 0; i < heights.size(); ++i)
        {
            LOD lod(heights[i]);
            if (i < renderers.size())
                for (Renderer* renderer : renderers[i])
                    lod.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer)});
            lods.push_back(lod);
        }
        return lods;
    }

    // The selection of every record for a camera on the z axis at -distance.
    void Select(float distance, bool orthographic = false, float orthoSize = 5.0f)
    {
        LODGroupManager& manager = *GetLODGroupManager();
        masks.assign(manager.GetGroupCount(), 0xDEADu);
        fades.assign(manager.GetGroupCount(), -1.0f);
        LODParameters params;
        params.worldPosition = Vector3f(0.0f, 0.0f, -distance);
        params.fieldOfView = 60.0f;
        params.orthoSize = orthoSize;
        params.isOrthographic = orthographic;
        manager.ComputeLODMasks(params, masks.data(), fades.data());
    }
    Selection Of(const LODGroup& group) const
    {
        const int index = group.GetLODGroupIndex();
        return Selection{masks[index], fades[index]};
    }
    const SceneNode& NodeOf(const Renderer& renderer) { return GetRendererScene().GetRendererNodes()[renderer.GetSceneHandle()]; }
    // Whether culling would keep the renderer's node under the current selection.
    bool Drawn(const Renderer& renderer)
    {
        CullingParameters params;
        params.cullingMask = ~0u;
        params.lodMasks = masks.data();
        params.lodFades = fades.data();
        params.lodGroupCount = int(masks.size());
        return IsNodeVisible(NodeOf(renderer), GetRendererScene().GetBoundingBoxes()[renderer.GetSceneHandle()], params);
    }

    // The warnings logged so far.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        for (const LogRecorder::Entry& entry : log->Entries())
            if (entry.mode & kLogModeEngineWarning)
                warnings.push_back(entry.message);
        return warnings;
    }

    std::vector<uint32_t> masks;
    std::vector<float> fades;
    std::optional<LogRecorder> log;
};

struct SelectionCase
{
    const char* label;
    std::vector<float> heights;
    float transition;
    float bias;
    int maximumLOD;
    float distance;    // in switch distances of level 0 at bias 1 (2 / factor for height 0.5)
    bool orthographic;
    float orthoSize;
    uint32_t mask;
    float fade;
};

// Group of size 1: level i switches at camera distance (1 / height i) / factor.
const float kD0 = 2.0f / kFactor60;
const SelectionCase kSelectionCases[] = {
    {"NearShowsLevel0", {0.5f, 0.25f}, 0.0f, 1.0f, 0, 0.9f, false, 0.0f, 1u, 1.0f},
    {"PastTheFirstDistanceShowsLevel1", {0.5f, 0.25f}, 0.0f, 1.0f, 0, 1.1f, false, 0.0f, 2u, 1.0f},
    {"BiasTwoKeepsLevel0ToTwiceTheDistance", {0.5f, 0.25f}, 0.0f, 2.0f, 0, 1.8f, false, 0.0f, 1u, 1.0f},
    {"BiasTwoSwitchesJustPastTwiceTheDistance", {0.5f, 0.25f}, 0.0f, 2.0f, 0, 2.2f, false, 0.0f, 2u, 1.0f},
    {"BeyondTheLargestDistanceShowsNothing", {0.5f, 0.25f}, 0.0f, 1.0f, 0, 2.2f, false, 0.0f, 0u, 0.0f},
    {"MaximumLevelOneNeverChoosesLevel0", {0.5f, 0.25f}, 0.0f, 1.0f, 1, 0.1f, false, 0.0f, 2u, 1.0f},
    {"MaximumLevelOneWithOneLevelShowsNothing", {0.5f}, 0.0f, 1.0f, 1, 0.1f, false, 0.0f, 0u, 0.0f},
    {"NegativeMaximumLevelCountsAsZero", {0.5f, 0.25f}, 0.0f, 1.0f, -3, 0.5f, false, 0.0f, 1u, 1.0f},
    {"MaximumLevelEightChoosesNothing", {0.5f, 0.25f}, 0.0f, 1.0f, 8, 0.5f, false, 0.0f, 0u, 0.0f},
    {"MaximumLevelFortyChoosesNothing", {0.5f, 0.25f}, 0.0f, 1.0f, 40, 0.5f, false, 0.0f, 0u, 0.0f},
    {"ALastLevelOfHeightZeroNeverGivesWay", {0.5f, 0.0f}, 0.0f, 1.0f, 0, 1.0e6f, false, 0.0f, 2u, 1.0f},
    // Orthographic: factor 2 x size against distances 2 and 4, whatever the camera distance.
    {"OrthographicSmallSizeShowsLevel0Far", {0.5f, 0.25f}, 0.0f, 1.0f, 0, 1000.0f, true, 0.5f, 1u, 1.0f},
    {"OrthographicMiddleSizeShowsLevel1", {0.5f, 0.25f}, 0.0f, 1.0f, 0, 0.0f, true, 1.5f, 2u, 1.0f},
    {"OrthographicLargeSizeShowsNothing", {0.5f, 0.25f}, 0.0f, 1.0f, 0, 0.0f, true, 3.0f, 0u, 0.0f},
    // Transition 0.1 over height 0.5: fade band 1 / 0.4 - 1 / 0.5 = 0.5 below distance 2.
    {"InsideTheFadeBandBothLevelsDraw", {0.5f, 0.25f}, 0.1f, 1.0f, 0, 0.9f, false, 0.0f, 3u, 0.4f},
    {"BeforeTheFadeBandOneLevelDraws", {0.5f, 0.25f}, 0.1f, 1.0f, 0, 0.7f, false, 0.0f, 1u, 1.0f},
    {"OrthographicFadeBand", {0.5f, 0.25f}, 0.1f, 1.0f, 0, 0.0f, true, 0.9f, 3u, 0.4f},
};

class LODSelectionCases : public LODGroupTest, public ::testing::WithParamInterface<SelectionCase>
{
};
} // namespace

TEST_P(LODSelectionCases, ChoosesTheLevelFromDistanceBiasAndMaximum)
{
    const SelectionCase& c = GetParam();
    LODGroup* group = MakeGroup("Group", c.heights, {}, c.transition);
    ASSERT_GE(group->GetLODGroupIndex(), 1);
    GetLODGroupManager()->SetLODBias(c.bias);
    GetLODGroupManager()->SetMaximumLOD(c.maximumLOD);
    Select(c.distance * kD0, c.orthographic, c.orthoSize);
    EXPECT_EQ(c.mask, Of(*group).mask);
    EXPECT_NEAR(c.fade, Of(*group).fade, 1e-5f);
    // The reserved record never shows anything.
    EXPECT_EQ(0u, masks[0]);
    EXPECT_EQ(0.0f, fades[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, LODSelectionCases, ::testing::ValuesIn(kSelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.label); });

TEST_F(LODGroupTest, RenderersOfSeveralLevelsDisabledGroupsAndForcedLevels)
{
    Renderer* near = MakeTestRenderer("Near");
    Renderer* both = MakeTestRenderer("Both");
    Renderer* far = MakeTestRenderer("Far");
    UpdateAllPendingRenderers();
    LODGroup* group = MakeGroup("Group", {0.5f, 0.25f, 0.125f}, {{near, both}, {both}, {far}});
    const int index = group->GetLODGroupIndex();
    EXPECT_EQ(index, NodeOf(*both).lodGroup);
    EXPECT_EQ(1u, NodeOf(*near).lodMask);
    EXPECT_EQ(3u, NodeOf(*both).lodMask);
    EXPECT_EQ(4u, NodeOf(*far).lodMask);
    EXPECT_EQ(group, both->GetLODGroup());

    struct Expect
    {
        float distance;
        bool near, both, far;
    } rows[] = {{0.5f, true, true, false}, {1.5f, false, true, false}, {3.0f, false, false, true}, {5.0f, false, false, false}};
    for (const Expect& row : rows)
    {
        Select(row.distance * kD0);
        EXPECT_EQ(row.near, Drawn(*near)) << row.distance;
        EXPECT_EQ(row.both, Drawn(*both)) << row.distance;
        EXPECT_EQ(row.far, Drawn(*far)) << row.distance;
    }

    // Forced level 2 at every distance; -1 returns to automatic selection.
    group->ForceLOD(2);
    Select(0.5f * kD0);
    EXPECT_EQ(4u, Of(*group).mask);
    EXPECT_EQ(1.0f, Of(*group).fade);
    group->ForceLOD(-1);
    Select(0.5f * kD0);
    EXPECT_EQ(1u, Of(*group).mask);
    // A level that does not exist: a warning, the selection unchanged.
    group->ForceLOD(3);
    ASSERT_EQ(1u, Warnings().size());
    EXPECT_EQ("SetLODs: Attempting to force a LOD outside the number available LODs", Warnings()[0]);

    // Disabled: the renderers sit under the reserved record at every distance.
    group->SetEnabled(false);
    EXPECT_EQ(0, group->GetLODGroupIndex());
    for (float distance : {0.5f, 1.5f, 3.0f})
    {
        Select(distance * kD0);
        EXPECT_FALSE(Drawn(*near) || Drawn(*both) || Drawn(*far)) << distance;
    }
    EXPECT_EQ(0, NodeOf(*near).lodGroup);
    // Forcing a disabled group lands in the reserved record, which stays at zero.
    group->ForceLOD(0);
    Select(0.5f * kD0);
    EXPECT_EQ(0u, masks[0]);
    group->SetEnabled(true);
    Select(0.5f * kD0);
    EXPECT_TRUE(Drawn(*near));
    EXPECT_FALSE(Drawn(*far));
    EXPECT_EQ(3u, NodeOf(*both).lodMask);
}

TEST_F(LODGroupTest, RemovingARecordMovesTheLastGroupIntoItsPlace)
{
    const int before = GetLODGroupManager()->GetGroupCount();
    Renderer* r1 = MakeTestRenderer("First");
    Renderer* r3 = MakeTestRenderer("Third");
    UpdateAllPendingRenderers();
    LODGroup* first = MakeGroup("First group", {0.5f}, {{r1}});
    LODGroup* second = MakeGroup("Second group", {0.5f});
    // The last group differs from the first in every field, so that a field left behind shows.
    LODGroup* third = MakeGroup("Third group", {0.6f, 0.3f, 0.1f}, {{r3}}, 0.15f);
    third->SetLocalReferencePoint(Vector3f(0.5f, 0.0f, 0.25f));
    ASSERT_EQ(before + 3, GetLODGroupManager()->GetGroupCount());
    const int firstIndex = first->GetLODGroupIndex();
    const int secondIndex = second->GetLODGroupIndex();
    const int thirdIndex = third->GetLODGroupIndex();
    EXPECT_EQ(thirdIndex, NodeOf(*r3).lodGroup);
    // e = 1.41 lies in the band below level 0's distance 1.67.
    Select(0.5f * kD0);
    const Selection selected = Of(*third);
    EXPECT_EQ(3u, selected.mask);
    third->ForceLOD(1);
    const LODGroupData record = GetLODGroupManager()->GetRecord(thirdIndex);
    first->SetEnabled(false);
    EXPECT_EQ(firstIndex, third->GetLODGroupIndex());
    EXPECT_EQ(firstIndex, NodeOf(*r3).lodGroup);
    EXPECT_EQ(third, GetLODGroupManager()->GetGroup(firstIndex));
    EXPECT_EQ(before + 2, GetLODGroupManager()->GetGroupCount());
    EXPECT_EQ(0, NodeOf(*r1).lodGroup);
    EXPECT_EQ(secondIndex, second->GetLODGroupIndex());
    // The moved record keeps every field and still selects for its own group.
    const LODGroupData moved = GetLODGroupManager()->GetRecord(firstIndex);
    EXPECT_EQ(0, std::memcmp(&record, &moved, sizeof(record)));
    EXPECT_EQ(2u, moved.forceLODMask);
    third->ForceLOD(-1);
    Select(0.5f * kD0);
    EXPECT_EQ(selected.mask, Of(*third).mask);
    EXPECT_EQ(selected.fade, Of(*third).fade);
    EXPECT_TRUE(Drawn(*r3));
}

TEST_F(LODGroupTest, ARendererClaimedByTwoGroupsStaysWithTheFirst)
{
    Renderer* shared = MakeTestRenderer("Shared");
    UpdateAllPendingRenderers();
    LODGroup* first = MakeGroup("First", {0.5f, 0.25f}, {{}, {shared}});
    LODGroup* second = MakeGroup("Second", {0.5f}, {{shared}});
    ASSERT_EQ(1u, Warnings().size());
    EXPECT_EQ("Renderer 'Shared' is registered with more than one LODGroup ('Second' and 'First').", Warnings()[0]);
    EXPECT_EQ(first, shared->GetLODGroup());
    EXPECT_EQ(first->GetLODGroupIndex(), NodeOf(*shared).lodGroup);
    EXPECT_EQ(2u, NodeOf(*shared).lodMask);
    EXPECT_TRUE(second->GetRegisteredRenderers().empty());
    // The renderer's own node refresh asks its group again.
    shared->UpdateSceneNode();
    EXPECT_EQ(first->GetLODGroupIndex(), NodeOf(*shared).lodGroup);
    EXPECT_EQ(2u, NodeOf(*shared).lodMask);
}

TEST_F(LODGroupTest, ADestroyedRendererLeavesItsGroup)
{
    Renderer* a = MakeTestRenderer("A");
    Renderer* b = MakeTestRenderer("B");
    UpdateAllPendingRenderers();
    LODGroup* group = MakeGroup("Group", {0.5f}, {{a, b}});
    ASSERT_EQ(2u, group->GetRegisteredRenderers().size());
    DestroyObjectImmediateWithRules(a, false);
    ASSERT_EQ(1u, group->GetRegisteredRenderers().size());
    EXPECT_EQ(b, group->GetRegisteredRenderers()[0]);
    // Re-registration skips the missing reference.
    group->SetSize(2.0f);
    EXPECT_EQ(1u, group->GetRegisteredRenderers().size());
}

TEST_F(LODGroupTest, ScaleAndMoveUpdateTheRecord)
{
    LODGroup* group = MakeGroup("Group", {0.5f});
    group->SetLocalReferencePoint(Vector3f(0.0f, 1.0f, 0.0f));
    Transform& transform = *group->GetTransformPtr();
    transform.SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    LODGroupData record = GetLODGroupManager()->GetRecord(group->GetLODGroupIndex());
    EXPECT_EQ(Vector3f(3.0f, 1.0f, 0.0f), record.worldReferencePoint);
    EXPECT_FLOAT_EQ(2.0f, record.distances[0]);
    transform.SetLocalScale(Vector3f(1.0f, -4.0f, 2.0f));
    record = GetLODGroupManager()->GetRecord(group->GetLODGroupIndex());
    EXPECT_FLOAT_EQ(8.0f, record.distances[0]);
    EXPECT_FLOAT_EQ(64.0f, record.cullDistanceSqr);
    EXPECT_EQ(Vector3f(3.0f, -4.0f, 0.0f), record.worldReferencePoint);
}

namespace
{
// The selection in double precision, written from the rules: factor, cull distance, first level
// below its distance starting at the maximum level, cross-fade band. The level distances are the
// stored ones (size / height rounded to float); everything after them is in double.
struct ReferenceGroup
{
    double point[3];
    double size;
    std::vector<double> heights;
    double transition;
    uint32_t forced;
};

struct ReferenceCamera
{
    double position[3];
    double fov;
    double orthoSize;
    bool orthographic;
};

// The chosen mask and fade; nearTie is set when a comparison was within a relative 1e-5, where
// float and double may legitimately differ.
void ReferenceSelect(const ReferenceGroup& g, const ReferenceCamera& c, double bias, int maximum, uint32_t& mask,
                     double& fade, bool& nearTie)
{
    nearTie = false;
    if (g.forced)
    {
        mask = g.forced;
        fade = 1.0;
        return;
    }
    mask = 0;
    fade = 0.0;
    const int count = int(g.heights.size());
    std::vector<double> distances(count);
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
    {
        distances[i] = double(float(g.size) / float(g.heights[i]));
        largest = std::max(largest, distances[i]);
    }
    const double factor = (c.orthographic ? 2.0 * c.orthoSize : 2.0 * std::tan(c.fov * M_PI / 360.0)) / bias;
    double e = factor;
    if (!c.orthographic)
    {
        const double dx = g.point[0] - c.position[0], dy = g.point[1] - c.position[1], dz = g.point[2] - c.position[2];
        e = factor * std::sqrt(dx * dx + dy * dy + dz * dz);
        if (std::fabs(e - largest) <= 1e-5 * largest)
            nearTie = true;
        if (e > largest)
            return;
    }
    const int first = std::max(maximum, 0);
    int chosen = -1;
    for (int i = first; i < count; ++i)
    {
        if (std::fabs(e - distances[i]) <= 1e-5 * distances[i])
            nearTie = true;
        if (e < distances[i])
        {
            chosen = i;
            break;
        }
    }
    if (chosen < 0)
        return;
    mask = 1u << chosen;
    fade = 1.0;
    if (g.transition > 0.00001)
    {
        const double band = g.size / (g.heights[0] - g.transition) - g.size / g.heights[0];
        const double remaining = distances[chosen] - e;
        if (std::fabs(remaining - band) <= 1e-5 * std::max(1.0, band))
            nearTie = true;
        if (remaining < band)
        {
            mask |= mask << 1;
            fade = remaining / band;
        }
    }
}
} // namespace

TEST_F(LODGroupTest, SelectionAgreesWithADoublePrecisionReference)
{
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int kGroups = 10000;
    std::vector<ReferenceGroup> groups(kGroups);
    // One template component fills every record of a manager of the test's own.
    ScopedObjectForTest holder(Object::Produce(ClassID::LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
    LODGroup& shape = *static_cast<LODGroup*>(static_cast<Component*>(holder.Get()));
    shape.Reset();
    LODGroupManager manager;
    for (int i = 0; i < kGroups; ++i)
    {
        ReferenceGroup& g = groups[i];
        for (double& p : g.point)
            p = unit(random) * 200.0 - 100.0;
        g.size = 0.5 + unit(random) * 10.0;
        const int levels = 1 + int(unit(random) * 8.0) % 8;
        double height = 0.3 + unit(random) * 0.6;
        for (int l = 0; l < levels; ++l)
        {
            g.heights.push_back(height);
            height *= 0.3 + unit(random) * 0.5;
        }
        g.transition = unit(random) < 0.4 ? unit(random) * 0.25 * g.heights[0] : 0.0;
        g.forced = unit(random) < 0.05 ? 1u << int(unit(random) * levels) : 0u;

        std::vector<float> heights(g.heights.begin(), g.heights.end());
        shape.SetScreenRelativeTransitionHeight(float(g.transition));
        shape.SetLODS(Levels(heights, {}));
        const int index = manager.AddGroup(shape);
        ASSERT_EQ(i + 1, index);
        shape.SetLODGroupIndex(index);
        manager.UpdateGroup(shape, Vector3f(float(g.point[0]), float(g.point[1]), float(g.point[2])), float(g.size));
        manager.SetForceLODMask(index, g.forced);
        // Store what the float record holds, so both sides start from the same inputs.
        g.point[0] = float(g.point[0]);
        g.point[1] = float(g.point[1]);
        g.point[2] = float(g.point[2]);
        g.size = float(g.size);
        for (double& h : g.heights)
            h = float(h);
        g.transition = float(g.transition);
    }
    shape.SetLODGroupIndex(-1);

    std::vector<uint32_t> outMasks(manager.GetGroupCount());
    std::vector<float> outFades(manager.GetGroupCount());
    long compared = 0, ties = 0, none = 0, single = 0, blended = 0;
    for (int camera = 0; camera < 100; ++camera)
    {
        ReferenceCamera c;
        for (double& p : c.position)
            p = float(unit(random) * 300.0 - 150.0);
        c.fov = float(20.0 + unit(random) * 100.0);
        c.orthoSize = float(0.5 + unit(random) * 20.0);
        c.orthographic = camera % 4 == 3;
        const double bias = camera % 3 == 0 ? 1.0 : float(0.25 + unit(random) * 3.0);
        const int maximum = camera % 5 == 4 ? 1 + camera % 3 : 0;
        manager.SetLODBias(float(bias));
        manager.SetMaximumLOD(maximum);
        LODParameters params;
        params.worldPosition = Vector3f(float(c.position[0]), float(c.position[1]), float(c.position[2]));
        params.fieldOfView = float(c.fov);
        params.orthoSize = float(c.orthoSize);
        params.isOrthographic = c.orthographic;
        manager.ComputeLODMasks(params, outMasks.data(), outFades.data());
        ASSERT_EQ(0u, outMasks[0]);
        for (int i = 0; i < kGroups; ++i)
        {
            uint32_t mask;
            double fade;
            bool tie;
            ReferenceSelect(groups[i], c, bias, maximum, mask, fade, tie);
            if (tie)
            {
                ++ties;
                continue;
            }
            ++compared;
            none += mask == 0;
            single += mask != 0 && (mask & (mask - 1)) == 0;
            blended += mask != 0 && (mask & (mask - 1)) != 0;
            ASSERT_EQ(mask, outMasks[i + 1]) << "camera " << camera << " group " << i;
            ASSERT_NEAR(fade, outFades[i + 1], 1e-5) << "camera " << camera << " group " << i;
        }
    }
    // Near-ties are a handful out of a million; every kind of answer occurs often.
    EXPECT_LT(ties, compared / 1000);
    EXPECT_GT(none, 1000);
    EXPECT_GT(single, 1000);
    EXPECT_GT(blended, 1000) << "none " << none << " single " << single;
}

TEST_F(LODGroupTest, CullingDropsUnselectedLevelsAndCarriesTheFade)
{
    // Two renderers in front of a camera at the origin looking down -z, one per level.
    Renderer* detailed = MakeTestRenderer("Detailed");
    Renderer* coarse = MakeTestRenderer("Coarse");
    detailed->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    coarse->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    UpdateAllPendingRenderers();
    LODGroup* group = MakeGroup("Group", {0.5f, 0.25f}, {{detailed}, {coarse}}, 0.1f);
    group->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    RendererScene& scene = GetRendererScene();
    auto cull = [&](float distanceInD0) {
        // The selection is made for a camera at the distance, the culling from the origin.
        GetLODGroupManager()->SetLODBias(1.0f);
        LODParameters lod;
        lod.worldPosition = Vector3f(0, 0, -10.0f + distanceInD0 * kD0);
        lod.fieldOfView = 60.0f;
        masks.assign(GetLODGroupManager()->GetGroupCount(), 0);
        fades.assign(GetLODGroupManager()->GetGroupCount(), 0.0f);
        GetLODGroupManager()->ComputeLODMasks(lod, masks.data(), fades.data());
        CullingParameters p = PerspectiveCullingParameters(60.0f, 1.0f, 1.0f, 100.0f);
        p.lodMasks = masks.data();
        p.lodFades = fades.data();
        p.lodGroupCount = int(masks.size());
        scene.ApplyPendingBoundsUpdates();
        SetRendererSceneSources(p, scene);
        CullResults results;
        results.AllocateVisibleLists(p);
        CullScene(p, results);
        std::vector<std::pair<BaseRenderer*, float>> visible;
        for (size_t i = 0; i < results.visibleRenderers.size(); ++i)
            visible.push_back({results.visibleRenderers[i].renderer, results.visibleRenderers[i].lodFade});
        return visible;
    };
    typedef std::vector<std::pair<BaseRenderer*, float>> Visible;
    EXPECT_EQ(Visible({{detailed, 1.0f}}), cull(0.5f));
    // Inside the band: both levels, each with the group's fade.
    const Visible band = cull(0.9f);
    ASSERT_EQ(2u, band.size());
    EXPECT_NEAR(0.4f, band[0].second, 1e-4f);
    EXPECT_NEAR(0.4f, band[1].second, 1e-4f);
    EXPECT_EQ(Visible({{coarse, 1.0f}}), cull(1.5f));
    EXPECT_TRUE(cull(2.5f).empty());
    scene.EndFrame();
}

TEST_F(LODGroupTest, RecalculateBoundsFromTheRenderersWorldCorners)
{
    LODGroup* empty = MakeGroup("Empty", {0.5f});
    empty->SetLocalReferencePoint(Vector3f(4, 4, 4));
    empty->RecalculateBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), empty->GetLocalReferencePoint());
    EXPECT_EQ(1.0f, empty->GetSize());

    RendererTestClasses::ClothRenderer* renderers[3];
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(-2, 3, 1), Vector3f(0, -1, 5)};
    const Vector3f scales[3] = {Vector3f(2, 1, 1), Vector3f(1, 3, 0.5f), Vector3f(0.5f, 0.5f, 4)};
    for (int i = 0; i < 3; ++i)
    {
        renderers[i] = MakeTestRenderer("Part");
        renderers[i]->localBounds = AABB(Vector3f(0.25f * i, 0, 0), Vector3f(0.5f, 0.75f, 1.0f));
        renderers[i]->GetTransformPtr()->SetPosition(positions[i]);
        renderers[i]->GetTransformPtr()->SetLocalScale(scales[i]);
    }
    UpdateAllPendingRenderers();
    LODGroup* group = MakeGroup("Group", {0.5f, 0.25f}, {{renderers[0], renderers[1]}, {renderers[2]}});
    Transform& groupTransform = *group->GetTransformPtr();
    groupTransform.SetPosition(Vector3f(1, 1, 1));
    groupTransform.SetLocalScale(Vector3f(2, 2, 2));
    group->RecalculateBounds();

    // The box of every renderer's eight world corners, taken into the group's space.
    Vector3f lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (RendererTestClasses::ClothRenderer* r : renderers)
    {
        Vector3f corners[8];
        r->localBounds.GetCorners(corners);
        for (const Vector3f& corner : corners)
        {
            const Vector3f local = groupTransform.InverseTransformPoint(r->GetTransformPtr()->TransformPoint(corner));
            lo = Min(lo, local);
            hi = Max(hi, local);
        }
    }
    const Vector3f center = (lo + hi) * 0.5f;
    const Vector3f extent = hi - lo;
    const float size = std::max(extent.x, std::max(extent.y, extent.z)) / 2.0f;
    EXPECT_NEAR(center.x, group->GetLocalReferencePoint().x, 1e-4f);
    EXPECT_NEAR(center.y, group->GetLocalReferencePoint().y, 1e-4f);
    EXPECT_NEAR(center.z, group->GetLocalReferencePoint().z, 1e-4f);
    EXPECT_NEAR(size, group->GetSize(), 1e-4f);
}

namespace
{
// Component header, reference point, size, transition, three levels, enabled.
StoredBytes LODGroupFixture(uint32_t levelCount = 3)
{
    StoredBytes b;
    b.Ref(0, 0);
    b.F32(0.5f).F32(1.0f).F32(-2.0f).F32(3.5f).F32(0.05f);
    b.U32(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        b.F32(0.5f / float(i + 1));
        b.U32(i == 1 ? 2u : 1u).Ref(100 + int(i), 0);
        if (i == 1)
            b.Ref(200, 0);
    }
    b.U8(0).Align();
    return b;
}
} // namespace

TEST_F(LODGroupTest, StoredFormReadsAndWritesBackAndIsCutToEightLevels)
{
    const StoredBytes fixture = LODGroupFixture();
    ScopedObjectForTest holder(Object::Produce(ClassID::LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
    LODGroup& group = *static_cast<LODGroup*>(static_cast<Component*>(holder.Get()));
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    group.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_EQ(Vector3f(0.5f, 1.0f, -2.0f), group.GetLocalReferencePoint());
    EXPECT_EQ(3.5f, group.GetSize());
    EXPECT_EQ(0.05f, group.GetScreenRelativeTransitionHeight());
    ASSERT_EQ(3, group.GetLODCount());
    EXPECT_EQ(0.25f, group.GetLODs()[1].screenRelativeHeight);
    ASSERT_EQ(2u, group.GetLODs()[1].renderers.size());
    EXPECT_EQ(200, group.GetLODs()[1].renderers[1].renderer.GetInstanceID());
    EXPECT_FALSE(group.GetEnabled());
    BinaryWriteTransfer writer;
    group.TransferWrite(writer);
    EXPECT_EQ(fixture.data, writer.GetBuffer());

    const StoredBytes nine = LODGroupFixture(9);
    BinaryReadTransfer nineReader(nine.data.data(), nine.data.size());
    group.TransferRead(nineReader);
    ASSERT_FALSE(nineReader.IsCorrupted());
    EXPECT_EQ(9, group.GetLODCount());
    group.CheckConsistency();
    EXPECT_EQ(8, group.GetLODCount());
    EXPECT_EQ(0.5f / 8.0f, group.GetLODs()[7].screenRelativeHeight);
}

TEST_F(LODGroupTest, NewGroupsAndResetFollowTheirDefaults)
{
    ScopedObjectForTest holder(Object::Produce(ClassID::LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
    LODGroup& group = *static_cast<LODGroup*>(static_cast<Component*>(holder.Get()));
    EXPECT_EQ(-1, group.GetLODGroupIndex());
    EXPECT_TRUE(group.GetEnabled());
    EXPECT_EQ(0, group.GetLODCount());
    group.SetSize(7.0f);
    group.Reset();
    EXPECT_EQ(1.0f, group.GetSize());
    group.ResetAfterCreate();
    ASSERT_EQ(3, group.GetLODCount());
    EXPECT_EQ(0.6f, group.GetLODs()[0].screenRelativeHeight);
    EXPECT_EQ(0.3f, group.GetLODs()[1].screenRelativeHeight);
    EXPECT_EQ(0.1f, group.GetLODs()[2].screenRelativeHeight);
    // Forcing an unregistered group is refused with the warning.
    group.ForceLOD(0);
    EXPECT_EQ(1u, Warnings().size());
}

TEST_F(LODGroupTest, QualityRowsSetTheManagerAndApplyFromTheNextSelection)
{
    LODGroup* group = MakeGroup("Group", {0.5f, 0.25f});
    Select(0.5f * kD0);
    EXPECT_EQ(1u, Of(*group).mask);
    // The rows the quality settings call.
    PlayerLoopHooks saved = GetPlayerLoopHooks();
    const ScriptingNeighbourHooks savedScripting = GetScriptingNeighbourHooks();
    RegisterRenderManagerPlayerHooks();
    EXPECT_EQ(&LODGroupManagerSetLODBias, GetPlayerLoopHooks().LODGroupManagerSetLODBias);
    EXPECT_EQ(&LODGroupManagerSetMaximumLOD, GetPlayerLoopHooks().LODGroupManagerSetMaximumLOD);
    PlayerHook::LODGroupManagerSetMaximumLOD(1);
    EXPECT_EQ(1, GetLODGroupManager()->GetMaximumLOD());
    Select(0.5f * kD0);
    EXPECT_EQ(2u, Of(*group).mask);
    PlayerHook::LODGroupManagerSetMaximumLOD(0);
    PlayerHook::LODGroupManagerSetLODBias(0.25f);
    EXPECT_EQ(0.25f, GetLODGroupManager()->GetLODBias());
    Select(0.5f * kD0);
    EXPECT_EQ(0u, Of(*group).mask);
    GetPlayerLoopHooks() = saved;
    SetRenderObjectCallback(nullptr);
    GetScriptingNeighbourHooks() = savedScripting;
}
