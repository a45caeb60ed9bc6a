// The particle system renderer as the update needs it: made with each system, its local bounds
// after every update (world-space systems brought into its space, stretched tails included), its
// consistency check and scene membership, and culling of invisible systems through its
// visibility hooks against a twin that ran all along.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#if VOREL_WITH_SCRIPTING_RUNTIME

#include "Runtime/Materials/Material.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <cmath>
#include <limits>
#include <map>

using namespace ParticlesTestSupport;

namespace
{
class ParticleRendererTest : public ParticleSceneTest
{
protected:
    static ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        return *static_cast<ParticleSystemRenderer*>(
            system.GetGameObject().QueryComponentExactClass(ClassID::ParticleSystemRenderer));
    }
};
} // namespace

TEST_F(ParticleRendererTest, ANewSystemGetsARendererWithoutMaterial)
{
    ParticleSystem& system = MakeSystem();
    Component* renderer = system.GetGameObject().QueryComponentExactClass(ClassID::ParticleSystemRenderer);
    ASSERT_NE(renderer, nullptr);
    ParticleSystemRenderer& r = RendererOf(system);
    ASSERT_GE(r.GetMaterialCount(), 1);
    EXPECT_EQ(r.GetMaterial(0).GetInstanceID(), 0);
    EXPECT_EQ(r.GetRendererType(), kRendererParticleSystem);
}

TEST_F(ParticleRendererTest, LocalBoundsFollowEveryUpdate)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSize.SetScalar(0.0f);
    system.Emit(1);
    Frames(50, 0.02f);  // one particle 1 unit up +z
    // A local system of the supported modules takes its box from the settings: 5 s at speed 1.
    AABB bounds = RendererOf(system).GetLocalBounds();
    EXPECT_NEAR(bounds.GetCenter().z, 2.5f, 1e-4f);
    EXPECT_NEAR(bounds.GetExtent().z, 2.5f, 1e-4f);
    // A script change spoils the closed form: the box is the particle's.
    ParticleSystemParticle record = {};
    record.position = Vector3f(1.0f, 2.0f, 3.0f);
    record.lifetime = record.startLifetime = 10.0f;
    system.SetParticles(&record, 1);
    Frame(0.02f);
    bounds = RendererOf(system).GetLocalBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetCenter().y, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetExtent().x, 0.0f, 1e-4f);
}

// A paused system runs no update: particles set on it reach the renderer's bounds at once, or the
// renderer would be culled by the box of the particles it had before.
TEST_F(ParticleRendererTest, ParticlesSetOnAPausedSystemMoveTheRenderersBounds)
{
    ParticleSystem& system = MakeSystem();
    system.Pause();
    ParticleSystemParticle record = {};
    record.position = Vector3f(0.0f, 0.0f, 10.0f);
    record.size = 1.0f;
    record.lifetime = record.startLifetime = 10.0f;
    system.SetParticles(&record, 1);
    const AABB bounds = RendererOf(system).GetLocalBounds();
    EXPECT_NEAR(bounds.GetCenter().z, 10.0f, 1e-4f);
    EXPECT_GE(bounds.GetExtent().x, 0.5f) << "the particle's size widens the box";
    EXPECT_TRUE(RendererOf(system).IsInUpdateList());
}

TEST_F(ParticleRendererTest, AWorldSpaceBoxIsBroughtIntoTheRenderersSpace)
{
    ParticleSystem& system = MakeSystem();
    system.SetSimulationSpace(1);
    system.initialModule.startSize.SetScalar(0.0f);
    system.GetTransformPtr()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    system.Emit(1);  // at the emitter, (10, 0, 0) in the world
    Frame(0.5f);     // 0.5 up +z
    const AABB bounds = RendererOf(system).GetLocalBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetCenter().z, system.GetParticlesStorage().position[0].z, 1e-4f);
    EXPECT_GT(bounds.GetCenter().z, 0.4f);
    EXPECT_NEAR(bounds.GetExtent().x, 0.0f, 1e-4f);
    EXPECT_TRUE(RendererOf(system).IsInUpdateList());
    const AABB world = RendererOf(system).GetWorldBounds();
    EXPECT_NEAR(world.GetCenter().x, 10.0f, 1e-4f);
}

TEST_F(ParticleRendererTest, AStretchedRendererIncludesEveryTail)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startSize.SetScalar(1.0f);
    system.initialModule.startSpeed.SetScalar(2.0f);
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetRenderMode(kParticleRenderStretched);
    renderer.SetVelocityScale(0.5f);
    renderer.SetLengthScale(2.0f);
    system.Emit(1);
    Frame(0.02f);
    // The tail: position - velocity × (0.5 + 2 × 1 / 2) = z - 3.
    const float z = system.GetParticlesStorage().position[0].z;
    EXPECT_NEAR(system.state.boundsMin.z, z - 3.0f - 0.71f, 1e-4f);
    EXPECT_NEAR(system.state.boundsMax.z, z + 0.71f, 1e-4f);
}

struct RendererConsistencyCase
{
    float maxSize, normal;
    float wantMaxSize, wantNormal;
};

class ParticleRendererConsistency : public ParticleRendererTest, public ::testing::WithParamInterface<RendererConsistencyCase>
{
};

TEST_P(ParticleRendererConsistency, BringsSizesIntoRange)
{
    const RendererConsistencyCase c = GetParam();
    ParticleSystemRenderer& renderer = RendererOf(MakeSystem());
    renderer.SetMaxParticleSize(c.maxSize);
    renderer.SetNormalDirection(c.normal);
    renderer.CheckConsistency();
    EXPECT_FLOAT_EQ(renderer.GetMaxParticleSize(), c.wantMaxSize);
    EXPECT_FLOAT_EQ(renderer.GetNormalDirection(), c.wantNormal);
}

INSTANTIATE_TEST_SUITE_P(Values, ParticleRendererConsistency,
                         ::testing::Values(RendererConsistencyCase{-1.0f, 1.5f, 0.0f, 1.0f},
                                           RendererConsistencyCase{NAN, -0.2f, 0.0f, 0.0f},
                                           RendererConsistencyCase{0.25f, 0.5f, 0.25f, 0.5f}));

TEST_F(ParticleRendererTest, ARendererWithoutASystemLeavesThePreRenderList)
{
    ParticleSystem& system = MakeSystem();
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetLocalBounds(AABB::zero);
    ASSERT_TRUE(renderer.IsInUpdateList());
    GameObject& go = system.GetGameObject();
    DestroyObjectImmediateWithRules(&system, true);
    ASSERT_EQ(go.QueryComponentByDerivedClass(ClassID::ParticleSystem), nullptr);
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.IsInUpdateList());
}

TEST_F(ParticleRendererTest, MeshModeGivesAxesToTheSystemsItDraws)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& drawn = MakeSystem("Drawn");        // its renderer removed: the parent draws it
    ParticleSystem& ownRenderer = MakeSystem("Own");    // draws itself
    drawn.GetTransformPtr()->SetParent(parent.GetTransformPtr());
    ownRenderer.GetTransformPtr()->SetParent(parent.GetTransformPtr());
    DestroyObjectImmediateWithRules(&RendererOf(drawn), true);
    RendererOf(parent).SetRenderMode(kParticleRenderMesh);
    parent.Play();
    Frame(0.02f);
    EXPECT_TRUE(parent.GetParticlesStorage().HasRotationAxis());
    EXPECT_TRUE(drawn.GetParticlesStorage().HasRotationAxis());
    EXPECT_TRUE(drawn.GetStagingParticles().HasRotationAxis());
    EXPECT_FALSE(ownRenderer.GetParticlesStorage().HasRotationAxis());
}

namespace
{
// A system of only the supported modules: cone, rate 20 over a 1 s cycle, lifetime 10 (no
// particle dies during the test, so both generators draw the same sequence).
void Cone(ParticleSystem& system)
{
    system.shapeModule.SetEnabled(true);
    system.shapeModule.type = kShapeConeBase;
    system.shapeModule.angle = 20.0f;
    system.shapeModule.radius = 0.5f;
    system.initialModule.startLifetime.SetScalar(10.0f);
    system.emissionModule.rate.SetScalar(20.0f);
    system.readOnlyState.lengthInSec = 1.0f;
}
} // namespace

TEST_F(ParticleRendererTest, AnInvisibleSystemIsSuspendedAndComesBackAsItsTwin)
{
    SetIsWorldPlaying(true);
    // Frames and the fixed step of 1/64 s: both systems step on the same times exactly.
    const float dt = 1.0f / 64.0f;
    Clock().fixed = dt;
    ParticleSystem& culled = MakeSystem("Culled");
    ParticleSystem& twin = MakeSystem("Twin");
    Cone(culled);
    Cone(twin);
    culled.Play();
    twin.Play();
    Frames(64, dt);
    UpdateAllPendingRenderers();  // the renderers join the scene
    ASSERT_TRUE(RendererOf(culled).IsInScene());
    RendererOf(culled).BecameInvisible();
    EXPECT_TRUE(culled.state.isCulled);
    EXPECT_EQ(culled.GetParticleCount(), 0);
    EXPECT_FALSE(culled.IsInUpdateList());
    Frames(192, dt);  // 3 s
    RendererOf(culled).BecameVisible();
    EXPECT_FALSE(culled.state.isCulled);
    ASSERT_EQ(culled.GetParticleCount(), twin.GetParticleCount());
    // The same particles (by seed), in any order.
    auto bySeed = [](const ParticleSystemParticles& p) {
        std::map<uint32_t, Vector3f> positions;
        for (size_t i = 0; i < p.GetCount(); ++i)
            positions[p.randomSeed[i]] = p.position[i];
        return positions;
    };
    const std::map<uint32_t, Vector3f> a = bySeed(culled.GetParticlesStorage());
    const std::map<uint32_t, Vector3f> b = bySeed(twin.GetParticlesStorage());
    ASSERT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (const auto& entry : a)
    {
        auto other = b.find(entry.first);
        ASSERT_NE(other, b.end());
        worst = std::max(worst, Magnitude(entry.second - other->second));
    }
    EXPECT_LT(worst, 1e-3f);
    RecordProperty("worstPositionError", std::to_string(worst));
}

TEST_F(ParticleRendererTest, StretchedOrScriptChangedSystemsAreNeverSuspended)
{
    SetIsWorldPlaying(true);
    ParticleSystem& stretched = MakeSystem("Stretched");
    ParticleSystem& touched = MakeSystem("Touched");
    RendererOf(stretched).SetRenderMode(kParticleRenderStretched);
    stretched.Play();
    touched.Play();
    Frames(10, 0.02f);
    ParticleSystemParticle record = {};
    record.lifetime = record.startLifetime = 1.0f;
    touched.SetParticles(&record, 1);
    for (ParticleSystem* system : {&stretched, &touched})
    {
        UpdateAllPendingRenderers();
        ASSERT_TRUE(RendererOf(*system).IsInScene());
        RendererOf(*system).BecameInvisible();
        EXPECT_FALSE(system->state.isCulled);
        EXPECT_TRUE(system->IsInUpdateList());
    }
}

#endif
