// The particle renderer's draw path without a device: which particles a renderer draws (its
// system and children without a renderer, in world space), the three sort orders and how a sort
// moves particles and their render data, the per-draw constants and the billboard vertices of
// render modes 0 to 3.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#if VOREL_WITH_SCRIPTING_RUNTIME

#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <cmath>
#include <vector>

using namespace ParticlesTestSupport;

namespace
{
ParticleSystemRenderer& RendererOf(ParticleSystem& system)
{
    return *static_cast<ParticleSystemRenderer*>(
        system.GetGameObject().QueryComponentExactClass(ClassID::ParticleSystemRenderer));
}

ParticleSystemParticle Particle(Vector3f position, float lifetime = 10.0f, float startLifetime = 10.0f)
{
    ParticleSystemParticle record = {};
    record.position = position;
    record.size = 1.0f;
    record.color = ColorRGBA32{255, 255, 255, 255};
    record.lifetime = lifetime;
    record.startLifetime = startLifetime;
    return record;
}

// Render data of n particles on the heap.
struct RenderData
{
    explicit RenderData(size_t n) : colors(n), sizes(n)
    {
        data.colors = colors.data();
        data.sizes = sizes.data();
    }
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes;
    ParticleRenderData data;
};

class ParticleDrawTest : public ParticleSceneTest
{
protected:
    void SetParticles(ParticleSystem& system, std::vector<ParticleSystemParticle> records)
    {
        system.SetParticles(records.data(), int(records.size()));
    }
    // A child of parent without a renderer of its own.
    ParticleSystem& MakeChild(ParticleSystem& parent, bool ownRenderer)
    {
        ParticleSystem& child = MakeSystem("Child");
        if (!ownRenderer)
            DestroyObjectImmediateWithRules(&RendererOf(child), true);
        child.GetTransformPtr()->SetParent(parent.GetTransformPtr());
        return child;
    }
};
} // namespace

TEST_F(ParticleDrawTest, ChildrenWithoutARendererAreGatheredInWorldSpace)
{
    ParticleSystem& parent = MakeSystem();
    SetParticles(parent, {Particle(Vector3f(1.0f, 0.0f, 0.0f))});
    ParticleSystem& child = MakeChild(parent, false);
    child.GetTransformPtr()->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    child.GetTransformPtr()->SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));  // gathering ignores scale
    ParticleSystemParticle moving = Particle(Vector3f(0.0f, 0.0f, 2.0f));
    moving.velocity = Vector3f(0.0f, 0.0f, 1.0f);
    moving.color = ColorRGBA32{10, 20, 30, 40};
    SetParticles(child, {moving, Particle(Vector3f(0.0f, 0.0f, 0.0f))});
    ParticleSystem& drawsItself = MakeChild(child, true);
    SetParticles(drawsItself, {Particle(Vector3f()), Particle(Vector3f()), Particle(Vector3f())});
    ParticleSystem& belowOwnRenderer = MakeChild(drawsItself, false);
    SetParticles(belowOwnRenderer, {Particle(Vector3f())});

    // The walk stops at the child with its own renderer: nothing below it counts either.
    ASSERT_EQ(ParticleSystemRenderer::CountParticles(parent), 3u);
    EXPECT_EQ(ParticleSystemRenderer::CountParticles(drawsItself), 4u);

    ParticleSystemParticles gathered;
    gathered.Resize(3);
    RenderData render(3);
    size_t index = 0;
    ParticleSystemRenderer::GatherParticles(parent, gathered, render.data, index, false);
    EXPECT_EQ(index, 3u);
    EXPECT_NEAR(gathered.position[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(gathered.position[1].y, 5.0f, 1e-5f);
    EXPECT_NEAR(gathered.position[1].z, 2.0f, 1e-5f);
    EXPECT_NEAR(gathered.velocity[1].z, 1.0f, 1e-5f);
    EXPECT_EQ(render.colors[1].b, 30);
    EXPECT_EQ(render.colors[1].a, 40);
    EXPECT_FLOAT_EQ(render.sizes[2], 1.0f);
    // The live storage keeps its local positions.
    EXPECT_NEAR(child.GetParticlesStorage().position[0].y, 0.0f, 1e-6f);
}

TEST_F(ParticleDrawTest, EnablingRotationAxesReachesChildrenTheRendererDraws)
{
    ParticleSystem& parent = MakeSystem();
    ParticleSystem& child = MakeChild(parent, false);
    ParticleSystem& drawsItself = MakeChild(parent, true);
    ParticleSystemRenderer::EnableRotationAxes(parent);
    EXPECT_TRUE(parent.GetParticlesStorage().HasRotationAxis());
    EXPECT_TRUE(child.GetParticlesStorage().HasRotationAxis());
    EXPECT_TRUE(child.GetStagingParticles().HasRotationAxis());
    EXPECT_FALSE(drawsItself.GetParticlesStorage().HasRotationAxis());
}

struct SortCase
{
    const char* name;
    int mode;
    std::vector<float> depths;  // z of each particle (view is the identity)
    std::vector<float> ages;
    std::vector<int> expectedOrder;  // original indices, in drawn order
};

class ParticleSortTest : public ParticleDrawTest, public ::testing::WithParamInterface<SortCase>
{
};

TEST_P(ParticleSortTest, OrdersTheStorageAndItsRenderData)
{
    const SortCase& c = GetParam();
    ParticleSystem& system = MakeSystem();
    std::vector<ParticleSystemParticle> records;
    for (size_t i = 0; i < c.depths.size(); ++i)
    {
        ParticleSystemParticle record = Particle(Vector3f(float(i), 0.0f, c.depths[i]), 10.0f - c.ages[i]);
        record.rotation = float(i);  // tells the particles apart after the sort
        records.push_back(record);
    }
    SetParticles(system, records);
    ParticleSystemParticles& live = system.GetParticlesStorage();
    const size_t n = live.GetCount();
    RenderData render(n);
    render.data.sheetPositions.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
    {
        render.sizes[i] = float(i);
        render.colors[i] = ColorRGBA32{uint8_t(i), 0, 0, 255};
        render.data.sheetPositions[i] = float(i) * 0.001f;
    }
    Matrix3x3f view;
    view.SetIdentity();
    ParticleSystemRenderer::SortParticles(live, view, c.mode, &render.data);
    for (size_t k = 0; k < c.expectedOrder.size(); ++k)
    {
        const int original = c.expectedOrder[k];
        EXPECT_EQ(live.rotation[k], float(original)) << "position " << k;
        EXPECT_EQ(live.position[k].x, float(original));
        EXPECT_EQ(render.sizes[k], float(original));
        EXPECT_EQ(render.colors[k].r, uint8_t(original));
        EXPECT_FLOAT_EQ(render.data.sheetPositions[k], float(original) * 0.001f);
    }
}

std::vector<SortCase> SortCases()
{
    std::vector<SortCase> cases = {
        {"FarthestFirst", 1, {-5.0f, -10.0f}, {1.0f, 1.0f}, {1, 0}},
        {"YoungestFirst", 2, {0.0f, 0.0f, 0.0f}, {2.0f, 0.5f, 1.0f}, {1, 2, 0}},
        {"OldestFirst", 3, {0.0f, 0.0f, 0.0f}, {0.5f, 2.0f, 1.0f}, {1, 2, 0}},
        {"NoneKeepsTheOrder", 0, {-5.0f, -10.0f}, {1.0f, 1.0f}, {0, 1}},
        {"AnUnknownModeKeepsTheOrder", 9, {-5.0f, -10.0f}, {1.0f, 1.0f}, {0, 1}},
    };
    // Above the pairs kept on the stack: depths reversed, so the sort reverses the storage.
    SortCase many = {"MoreThanTheStackHolds", 1, {}, {}, {}};
    for (int i = 0; i < 300; ++i)
    {
        many.depths.push_back(-1.0f - float(i) * 0.01f);  // 0.01 apart: keys 400 apart
        many.ages.push_back(1.0f);
        many.expectedOrder.push_back(299 - i);
    }
    cases.push_back(many);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Modes, ParticleSortTest, ::testing::ValuesIn(SortCases()),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(ParticleDrawTest, ASortedOrderPersistsIntoTheNextFrame)
{
    ParticleSystem& system = MakeSystem();
    system.emissionModule.rate.SetScalar(0.0f);
    SetParticles(system, {Particle(Vector3f(0.0f, 0.0f, -5.0f)), Particle(Vector3f(0.0f, 0.0f, -10.0f))});
    Matrix3x3f view;
    view.SetIdentity();
    ParticleSystemRenderer::SortParticles(system.GetParticlesStorage(), view, 1, nullptr);
    Frame(0.02f);
    ASSERT_EQ(system.GetParticleCount(), 2);
    EXPECT_LT(system.GetParticlesStorage().position[0].z, system.GetParticlesStorage().position[1].z);
}

TEST_F(ParticleDrawTest, NaNKeysSortWithoutFault)
{
    ParticleSystem& system = MakeSystem();
    const float nan = std::nanf("");
    SetParticles(system, {Particle(Vector3f(0.0f, 0.0f, nan)), Particle(Vector3f(0.0f, 0.0f, -1e30f)),
                          Particle(Vector3f(0.0f, 0.0f, 1e30f))});
    Matrix3x3f view;
    view.SetIdentity();
    ParticleSystemRenderer::SortParticles(system.GetParticlesStorage(), view, 1, nullptr);
    const ParticleSystemParticles& live = system.GetParticlesStorage();
    EXPECT_EQ(live.position[0].z, -1e30f);
    EXPECT_TRUE(std::isnan(live.position[1].z));
    EXPECT_EQ(live.position[2].z, 1e30f);
}

#endif
