// The particle renderer's draw path without a device: which particles a renderer draws (its
// system and children without a renderer, in world space), the three sort orders and how a sort
// moves particles and their render data, the per-draw constants and the billboard vertices of
// render modes 0 to 3.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#if VOREL_WITH_SCRIPTING_RUNTIME

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/DrawBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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

namespace
{
struct SortCase
{
    const char* name;
    int mode;
    std::vector<float> depths;  // z of each particle (view is the identity)
    std::vector<float> ages;
    std::vector<int> expectedOrder;  // original indices, in drawn order
};
} // namespace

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

namespace
{
// Draws particles with the identity view unless said, with no size limit unless said.
class ParticleVertexTest : public ParticleDrawTest
{
protected:
    void SetUp() override
    {
        ParticleDrawTest::SetUp();
        renderer = &RendererOf(MakeSystem());
        view.SetIdentity();
    }
    ParticleDrawParams Params(int mode, int tilesX = 1, int tilesY = 1, bool sheet = false)
    {
        renderer->SetRenderMode(mode);
        return renderer->MakeDrawParams(view, camera, tilesX, tilesY, sheet);
    }
    // One particle; its four vertices.
    std::vector<ParticleVertex> Generate(const ParticleDrawParams& params, const ParticleSystemParticle& record,
                                         int mode, float sheetPosition = -1.0f)
    {
        particles = ParticleSystemParticles();
        particles.AddParticle(record);
        particles.velocity[0] = record.velocity;
        render.reset(new RenderData(1));
        render->sizes[0] = record.size;
        render->colors[0] = record.color;
        if (params.hasSheetPositions)
        {
            render->data.sheetPositions.resize_uninitialized(1);
            render->data.sheetPositions[0] = sheetPosition;
        }
        std::vector<ParticleVertex> out(4);
        ParticleSystemRenderer::GenerateVertices(params, view, particles, render->data, out.data(), 0, 1, mode);
        return out;
    }

    ParticleSystemRenderer* renderer = nullptr;
    Matrix4x4f view;
    ParticleCameraInfo camera = {Vector3f(0.0f, 0.0f, 0.0f), 1e9f, 1.0f, true};
    ParticleSystemParticles particles;
    std::unique_ptr<RenderData> render;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

struct QuadCase
{
    const char* name;
    int mode;
    Vector3f centre;
    Vector3f velocity;
    float size, rotation;
    float lengthScale, velocityScale;
    bool perspectiveLimit;  // size limit 0.1 x depth
    bool unitSpans;         // xSpan (1, 0, 0), ySpan (0, 1, 0)
    Vector3f corners[4];
};

class ParticleQuadTest : public ParticleVertexTest, public ::testing::WithParamInterface<QuadCase>
{
};

TEST_P(ParticleQuadTest, CornersInViewSpace)
{
    const QuadCase& c = GetParam();
    renderer->SetLengthScale(c.lengthScale);
    renderer->SetVelocityScale(c.velocityScale);
    if (c.perspectiveLimit)
    {
        renderer->SetMaxParticleSize(0.5f);
        camera = {Vector3f(0.0f, 0.0f, 0.0f), 0.2f, 1.0f, false};
    }
    ParticleDrawParams params = Params(c.mode);
    if (c.perspectiveLimit)
        EXPECT_FLOAT_EQ(params.maxSizeSlope, -0.1f);
    if (c.unitSpans)
    {
        params.xSpan = Vector3f(1.0f, 0.0f, 0.0f);
        params.ySpan = Vector3f(0.0f, 1.0f, 0.0f);
    }
    ParticleSystemParticle record = Particle(c.centre);
    record.velocity = c.velocity;
    record.size = c.size;
    record.rotation = c.rotation;
    const std::vector<ParticleVertex> v = Generate(params, record, c.mode);
    const char* names[4] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k)
        ExpectNear(v[k].position, c.corners[k], 1e-4f, names[k]);
}

const float kPi4 = 0.3f + 0.78539816f;
const Vector3f kD0(std::cos(kPi4), std::sin(kPi4), 0.0f), kD1(-std::sin(kPi4), std::cos(kPi4), 0.0f);
const Vector3f kFar(0.0f, 0.0f, -10.0f);

const QuadCase kQuadCases[] = {
    {"Billboard", 0, kFar, {}, 1.0f, 0.0f, 2.0f, 0.0f, false, false,
     {{-0.5f, 0.5f, -10.0f}, {0.5f, 0.5f, -10.0f}, {0.5f, -0.5f, -10.0f}, {-0.5f, -0.5f, -10.0f}}},
    {"BillboardTurned", 0, {1.0f, 2.0f, -10.0f}, {}, 2.0f, 0.3f, 2.0f, 0.0f, false, false,
     {{0.340184f, 3.250856f, -10.0f}, {2.2509f, 2.6598f, -10.0f}, {1.659816f, 0.749144f, -10.0f},
      {-0.250856f, 1.340184f, -10.0f}}},
    {"BillboardSizeLimit", 0, {0.0f, 0.0f, -3.0f}, {}, 1.0f, 0.0f, 2.0f, 0.0f, true, false,
     {{-0.15f, 0.15f, -3.0f}, {0.15f, 0.15f, -3.0f}, {0.15f, -0.15f, -3.0f}, {-0.15f, -0.15f, -3.0f}}},
    {"StretchedByLength", 1, kFar, {1.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 2.0f, 0.0f, false, false,
     {{0.0f, -0.5f, -10.0f}, {-2.0f, -0.5f, -10.0f}, {-2.0f, 0.5f, -10.0f}, {0.0f, 0.5f, -10.0f}}},
    {"StretchedBySpeed", 1, kFar, {3.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 1.0f, 0.5f, false, false,
     {{0.0f, -0.5f, -10.0f}, {-2.5f, -0.5f, -10.0f}, {-2.5f, 0.5f, -10.0f}, {0.0f, 0.5f, -10.0f}}},
    {"StretchedTooSlowIsALine", 1, kFar, {0.0031f, 0.0f, 0.0f}, 1.0f, 0.0f, 2.0f, 0.0f, false, false,
     {{0.5f, 0.0f, -10.0f}, {0.5f, 0.0f, -10.0f}, {-0.5f, 0.0f, -10.0f}, {-0.5f, 0.0f, -10.0f}}},
    {"StretchedJustFastEnough", 1, kFar, {0.0032f, 0.0f, 0.0f}, 1.0f, 0.0f, 2.0f, 0.0f, false, false,
     {{0.0f, -0.5f, -10.0f}, {-2.0f, -0.5f, -10.0f}, {-2.0f, 0.5f, -10.0f}, {0.0f, 0.5f, -10.0f}}},
    {"StretchedWidthLimited", 1, {0.0f, 0.0f, -3.0f}, {1.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 1.0f, 0.0f, true, false,
     {{0.0f, -0.15f, -3.0f}, {-1.0f, -0.15f, -3.0f}, {-1.0f, 0.15f, -3.0f}, {0.0f, 0.15f, -3.0f}}},
    {"Horizontal", 2, kFar, {}, 2.0f, 0.3f, 2.0f, 0.0f, false, true,
     {kFar + kD0, kFar + kD1, kFar - kD0, kFar - kD1}},
    {"Vertical", 3, kFar, {}, 2.0f, 0.3f, 2.0f, 0.0f, false, true,
     {kFar + kD0, kFar + kD1, kFar - kD0, kFar - kD1}},
};

INSTANTIATE_TEST_SUITE_P(Modes, ParticleQuadTest, ::testing::ValuesIn(kQuadCases),
                         [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });
} // namespace

TEST_F(ParticleVertexTest, PlainCornersCarryTheWholeTextureAndTheColour)
{
    ParticleSystemParticle record = Particle(kFar);
    record.color = ColorRGBA32{1, 2, 3, 4};
    const std::vector<ParticleVertex> v = Generate(Params(0), record, 0);
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[k].u, uv[k][0]);
        EXPECT_EQ(v[k].v, uv[k][1]);
        EXPECT_EQ(v[k].nextU, uv[k][0]);
        EXPECT_EQ(v[k].nextV, uv[k][1]);
        EXPECT_EQ(v[k].blend, 0.0f);
        EXPECT_EQ(v[k].color.b, 3);
        EXPECT_EQ(v[k].color.a, 4);
    }
}

namespace
{
struct SheetCase
{
    float position;
    float uL, vB, nextUL, nextVB, blend;
};
} // namespace

class ParticleSheetTest : public ParticleVertexTest, public ::testing::WithParamInterface<SheetCase>
{
};

TEST_P(ParticleSheetTest, FrameAndNextFrameOfAFourByTwoSheet)
{
    const SheetCase& c = GetParam();
    const std::vector<ParticleVertex> v = Generate(Params(0, 4, 2, true), Particle(kFar), 0, c.position);
    // A (uL, vT), B (uR, vT), C (uR, vB), D (uL, vB); tiles are 0.25 wide and 0.5 high.
    EXPECT_NEAR(v[0].u, c.uL, 1e-5f);
    EXPECT_NEAR(v[1].u, c.uL + 0.25f, 1e-5f);
    EXPECT_NEAR(v[2].v, c.vB, 1e-5f);
    EXPECT_NEAR(v[0].v, c.vB + 0.5f, 1e-5f);
    EXPECT_NEAR(v[3].nextU, c.nextUL, 1e-5f);
    EXPECT_NEAR(v[2].nextU, c.nextUL + 0.25f, 1e-5f);
    EXPECT_NEAR(v[3].nextV, c.nextVB, 1e-5f);
    EXPECT_NEAR(v[0].nextV, c.nextVB + 0.5f, 1e-5f);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(v[k].blend, c.blend, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Positions, ParticleSheetTest,
                         ::testing::Values(SheetCase{0.3f, 0.5f, 0.5f, 0.75f, 0.5f, 0.4f},   // frame 2
                                           SheetCase{0.99f, 0.75f, 0.0f, 0.0f, -0.5f, 0.92f},  // frame 7
                                           SheetCase{-1.0f, 0.0f, 0.5f, 0.25f, 0.5f, 0.0f},    // below: frame 0
                                           SheetCase{5.0f, 0.0f, -4.5f, 0.25f, -4.5f, 0.0f})); // frame 40

TEST_F(ParticleVertexTest, SpansOfTheFlatModes)
{
    ParticleDrawParams p = Params(2);
    ExpectNear(p.xSpan, Vector3f(-1.0f, 0.0f, 0.0f), 1e-6f, "mode 2 x");
    ExpectNear(p.ySpan, Vector3f(0.0f, 0.0f, 1.0f), 1e-6f, "mode 2 y");
    p = Params(3);
    ExpectNear(p.xSpan, Vector3f(1.0f, 0.0f, 0.0f), 1e-6f, "mode 3 x");
    ExpectNear(p.ySpan, Vector3f(0.0f, 1.0f, 0.0f), 1e-6f, "mode 3 y");
    // Rows (0.7071, 0, -0.7071), (0, 1, 0), (0.7071, 0, 0.7071).
    const float h = 0.70710677f;
    view.Get(0, 0) = h, view.Get(0, 2) = -h, view.Get(2, 0) = h, view.Get(2, 2) = h;
    p = Params(3);
    ExpectNear(p.xSpan, Vector3f(0.0f, 0.0f, 1.0f), 1e-5f, "mode 3 x turned");
}

TEST_F(ParticleVertexTest, NormalsBendBetweenCornersAndFacing)
{
    renderer->SetNormalDirection(1.0f);
    std::vector<ParticleVertex> v = Generate(Params(0), Particle(kFar), 0);
    for (int k = 0; k < 4; ++k)
        ExpectNear(v[k].normal, Vector3f(0.0f, 0.0f, 1.0f), 1e-6f, "facing only");
    renderer->SetNormalDirection(0.0f);
    v = Generate(Params(0), Particle(kFar), 0);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(Magnitude(v[k].normal), 1.0f, 1e-5f);
        ExpectNear(v[k].normal, Normalize(v[k].position - kFar), 1e-5f, "corner direction");
    }

    renderer->SetNormalDirection(0.5f);
    const float h = 0.70710677f;
    view.Get(0, 0) = h, view.Get(0, 2) = -h, view.Get(2, 0) = h, view.Get(2, 2) = h;
    ParticleDrawParams p = Params(0);
    EXPECT_NEAR(p.cornerNormalWeight, 0.5f, 1e-5f);
    // The inverse rotation's third column: (0.7071, 0, 0.7071) turned back is (h, 0, h).
    ExpectNear(p.facingNormal, Vector3f(h * h, 0.0f, h * h), 1e-5f, "mode 0 facing");
    EXPECT_NEAR(Params(1).cornerNormalWeight, h, 1e-5f);
    view.SetIdentity();
    ExpectNear(Params(2).facingNormal, Vector3f(0.0f, h, 0.0f), 1e-5f, "mode 2 facing");
}

TEST_F(ParticleVertexTest, UnknownModesWriteNothingAndBadValuesStayInBounds)
{
    std::vector<ParticleVertex> v(4);
    std::memset(v.data(), 0x5a, v.size() * sizeof(ParticleVertex));
    const std::vector<ParticleVertex> before = v;
    particles = ParticleSystemParticles();
    particles.AddParticle(Particle(kFar));
    RenderData data(1);
    data.sizes[0] = 1.0f;
    ParticleSystemRenderer::GenerateVertices(Params(7), view, particles, data.data, v.data(), 0, 1, 7);
    EXPECT_EQ(std::memcmp(v.data(), before.data(), v.size() * sizeof(ParticleVertex)), 0);

    // Tiles of 0 act as one; NaN sheet positions, sizes, rotations and positions give finite
    // texture coordinates and (degenerate) corners without a fault.
    const ParticleDrawParams sheet = Params(0, 0, 0, true);
    EXPECT_EQ(sheet.tilesX, 1);
    const float nan = std::nanf("");
    ParticleSystemParticle bad = Particle(Vector3f(nan, 0.0f, -10.0f));
    bad.size = nan;
    bad.rotation = nan;
    for (int mode = 0; mode < 4; ++mode)
    {
        v = Generate(mode == 0 ? sheet : Params(mode), bad, mode, nan);
        EXPECT_TRUE(std::isfinite(v[0].u) && std::isfinite(v[0].v)) << mode;
    }
}

namespace
{
// Draws through the recording device with a current perspective camera.
class ParticleDrawingTest : public ParticleDrawTest
{
protected:
    void SetUp() override
    {
        ParticleDrawTest::SetUp();
        SetGfxDevice(&device);
        GameObject* cameraObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
        gameObjects.push_back(cameraObject->GetInstanceID());
        camera = cameraObject->QueryComponent<Camera>();
        channels.Bind(kShaderChannelVertex, 1);
    }
    void TearDown() override
    {
        current.reset();
        SetGfxDevice(nullptr);
        ParticleDrawTest::TearDown();
    }
    void MakeCurrent() { current.reset(new ScopedCurrentCamera(camera)); }
    ParticleSystem& SystemWith(size_t count)
    {
        ParticleSystem& system = MakeSystem();
        system.emissionModule.rate.SetScalar(0.0f);
        std::vector<ParticleSystemParticle> records(count, Particle(Vector3f(0.0f, 0.0f, 5.0f)));
        SetParticles(system, records);
        return system;
    }
    std::vector<std::string> Drawn(const char* prefix)
    {
        std::vector<std::string> out;
        for (const std::string& entry : device.Log())
            if (entry.compare(0, std::strlen(prefix), prefix) == 0)
                out.push_back(entry);
        return out;
    }
    void RenderBatch(std::vector<ParticleSystem*> systems)
    {
        std::vector<BatchEntry> entries(systems.size());
        for (size_t i = 0; i < systems.size(); ++i)
        {
            entries[i].matrix.SetIdentity();
            entries[i].renderer = &RendererOf(*systems[i]);
            entries[i].subsetIndex = 0;
            entries[i].transformType = 0;
        }
        ParticleSystemRenderer::RenderBatch(entries.data(), entries.size(), channels);
    }
    static size_t TempBytes() { return GetMemoryManager().GetAllocatorForLabel(kMemTempAlloc)->GetAllocatedBytes(); }

    GfxDeviceRecording device;
    Camera* camera = nullptr;
    std::unique_ptr<ScopedCurrentCamera> current;
    ChannelAssigns channels;
};
} // namespace

TEST_F(ParticleDrawingTest, RenderersOfOneMaterialShareAChunkBelowTheLimit)
{
    MakeCurrent();
    ParticleSystem& a = SystemWith(3000);
    ParticleSystem& b = SystemWith(3000);
    device.ClearLog();
    RenderBatch({&a, &b});
    EXPECT_EQ(Drawn("DynamicVBO::GetChunk"),
              std::vector<std::string>(2, "DynamicVBO::GetChunk(47, 12000, 0, 2)"));
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"), std::vector<std::string>(2, "DynamicVBO::DrawChunk(12000, 0)"));

    ParticleSystem& c = SystemWith(2000);
    device.ClearLog();
    const GfxDeviceStats::Counters before = device.GetFrameStats().counters;
    RenderBatch({&c, &b});
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"), std::vector<std::string>(1, "DynamicVBO::DrawChunk(20000, 0)"));
    const GfxDeviceStats::Counters& after = device.GetFrameStats().counters;
    EXPECT_EQ(after.batchedTriangles - before.batchedTriangles, 10000);
    EXPECT_EQ(after.batchedVertices - before.batchedVertices, 20000);
    EXPECT_EQ(after.batchedObjects - before.batchedObjects, 2);
}

TEST_F(ParticleDrawingTest, AManyParticleSystemDrawsInChunks)
{
    MakeCurrent();
    ParticleSystem& big = SystemWith(6000);
    ParticleSystem& small = SystemWith(10);
    device.ClearLog();
    RendererOf(big).Render(0, channels);
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"),
              (std::vector<std::string>{"DynamicVBO::DrawChunk(21332, 0)", "DynamicVBO::DrawChunk(2668, 0)"}));
    // In a batch the big one is drawn alone, and the small one after it in a chunk of its own.
    device.ClearLog();
    RenderBatch({&small, &big, &small});
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"),
              (std::vector<std::string>{"DynamicVBO::DrawChunk(40, 0)", "DynamicVBO::DrawChunk(21332, 0)",
                                        "DynamicVBO::DrawChunk(2668, 0)", "DynamicVBO::DrawChunk(40, 0)"}));
}

TEST_F(ParticleDrawingTest, ChildrenWithoutARendererDrawWithTheirParent)
{
    MakeCurrent();
    ParticleSystem& parent = SystemWith(1);
    ParticleSystem& child = MakeChild(parent, false);
    SetParticles(child, {Particle(Vector3f()), Particle(Vector3f())});
    ParticleSystem& own = MakeChild(parent, true);
    SetParticles(own, {Particle(Vector3f())});
    device.ClearLog();
    RendererOf(parent).Render(0, channels);
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"), std::vector<std::string>(1, "DynamicVBO::DrawChunk(12, 0)"));
    device.ClearLog();
    RendererOf(own).Render(0, channels);
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"), std::vector<std::string>(1, "DynamicVBO::DrawChunk(4, 0)"));
}

TEST_F(ParticleDrawingTest, NothingIsDrawnWithoutCameraParticlesOrChunk)
{
    ParticleSystem& system = SystemWith(100);
    ParticleSystem& empty = SystemWith(0);
    const size_t tempBefore = TempBytes();
    device.ClearLog();
    RendererOf(system).Render(0, channels);  // no current camera
    RenderBatch({&system});
    EXPECT_TRUE(Drawn("DynamicVBO").empty());

    MakeCurrent();
    RendererOf(empty).Render(0, channels);
    RenderBatch({&empty, &empty});
    EXPECT_TRUE(Drawn("DynamicVBO").empty());

    device.GetRecordingDynamicVBO().refuseChunks = true;
    RendererOf(system).Render(0, channels);
    RenderBatch({&system, &system});
    device.GetRecordingDynamicVBO().refuseChunks = false;
    EXPECT_TRUE(Drawn("DynamicVBO::DrawChunk").empty());
    EXPECT_EQ(TempBytes(), tempBefore);

    // Unknown modes and sort modes draw nothing meaningful and fault nowhere.
    RendererOf(system).SetRenderMode(7);
    RendererOf(system).SetSortMode(9);
    RendererOf(system).Render(0, channels);
    EXPECT_TRUE(Drawn("DynamicVBO::DrawChunk").empty());
    EXPECT_EQ(TempBytes(), tempBefore);
}

TEST_F(ParticleDrawingTest, TheBatcherHandsARunOfParticleRenderersOver)
{
    MakeCurrent();
    ParticleSystem& a = SystemWith(20);
    ParticleSystem& b = SystemWith(30);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.ClearLog();
    {
        DrawBatcher batcher;
        batcher.Add(RendererOf(a), 0, channels, identity, 0);
        batcher.Add(RendererOf(b), 0, channels, identity, 0);
        EXPECT_EQ(batcher.GetEntryCount(), 2u);
        batcher.Flush();
    }
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk"), std::vector<std::string>(1, "DynamicVBO::DrawChunk(200, 0)"));
}


// ---- mesh particles

namespace
{
class ParticleMeshDrawingTest : public ParticleDrawingTest
{
protected:
    void TearDown() override
    {
        RecordingDynamicVBO::s_OnDrawChunk = nullptr;
        for (int id : meshes)
            if (Mesh* mesh = InstanceIDToObjectOfClass<Mesh>(id))
                DeleteObjectLocked(mesh);
        ParticleDrawingTest::TearDown();
    }
    // A mesh of n vertices on the unit circle with one triangle fan (or its first triangle only),
    // in subMeshes submeshes.
    Mesh* MakeMesh(int vertexCount, int subMeshes = 1, int topology = 0, bool oneTriangle = false)
    {
        Mesh* mesh = Mesh::Produce(kMemGeometry);
        meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> vertices;
        for (int i = 0; i < vertexCount; ++i)
            vertices.push_back(Vector3f(std::cos(0.1f * i), std::sin(0.1f * i), 0.0f));
        mesh->SetVertices(vertices.data(), vertices.size());
        std::vector<uint32_t> indices;
        if (topology == 1)
            for (int i = 0; i < vertexCount; ++i)
                indices.push_back(uint32_t(i));
        else
            for (int i = 1; i + 1 < (oneTriangle ? 3 : vertexCount); ++i)
                indices.insert(indices.end(), {0u, uint32_t(i), uint32_t(i + 1)});
        mesh->SetSubMeshCount(subMeshes);
        for (int s = 0; s < subMeshes; ++s)
            EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), size_t(s), topology));
        return mesh;
    }
    ParticleSystemRenderer& MeshRenderer(ParticleSystem& system, std::vector<Mesh*> slots)
    {
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.SetRenderMode(kParticleRenderMesh);
        for (int j = 0; j < ParticleSystemRenderer::kMeshSlots; ++j)
            renderer.SetMeshReference(j, PPtr<Mesh>(j < int(slots.size()) ? slots[size_t(j)] : nullptr));
        renderer.SetMesh();
        return renderer;
    }
    int Sources(const ParticleSystemRenderer& renderer)
    {
        ParticleMeshSource sources[ParticleSystemRenderer::kMeshSlots];
        return renderer.BuildMeshSources(sources);
    }
    std::vector<int> meshes;
};

// Per chunk drawn: its vertex count and its largest index.
std::vector<std::pair<uint32_t, uint32_t>> g_MeshChunks;
GfxDeviceRecording* g_MeshDevice = nullptr;
void RecordMeshChunk()
{
    const RecordingDynamicVBO& vbo = g_MeshDevice->GetRecordingDynamicVBO();
    const std::vector<uint16_t> indices = vbo.ReleasedIndices();
    uint32_t largest = 0;
    for (uint16_t index : indices)
        largest = std::max<uint32_t>(largest, index);
    g_MeshChunks.emplace_back(vbo.vertexCount, largest);
}
} // namespace

TEST_F(ParticleMeshDrawingTest, TheCacheKeepsSingleSubmeshMeshesPackedToTheFront)
{
    ParticleSystem& system = SystemWith(1);
    Mesh* single = MakeMesh(4);
    Mesh* twoParts = MakeMesh(4, 2);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {nullptr, single});
    EXPECT_EQ(renderer.GetCachedMesh(0), single);
    EXPECT_EQ(renderer.GetCachedMesh(1), nullptr);
    EXPECT_EQ(renderer.GetCachedTriangles(0).size(), 6u);
    EXPECT_EQ(Sources(renderer), 1);

    MeshRenderer(system, {twoParts, twoParts, twoParts, twoParts});
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_EQ(Sources(renderer), 0);
    MakeCurrent();
    device.ClearLog();
    renderer.Render(0, channels);
    EXPECT_TRUE(Drawn("DynamicVBO::DrawChunk").empty());

    // A strip of 6 entries holds 4 triangles: expanded once, when set.
    Mesh* strip = MakeMesh(6, 1, 1);
    MeshRenderer(system, {strip});
    EXPECT_EQ(renderer.GetCachedTriangles(0).size(), 12u);
}

TEST_F(ParticleMeshDrawingTest, DeletingACachedMeshClearsItsSlotUntilTheCacheIsRebuilt)
{
    MakeCurrent();
    ParticleSystem& system = SystemWith(3);
    Mesh* first = MakeMesh(4);
    Mesh* second = MakeMesh(5);
    ParticleSystemRenderer& renderer = MeshRenderer(system, {first, second, first});
    EXPECT_EQ(Sources(renderer), 3);
    DeleteObjectLocked(first);
    EXPECT_EQ(renderer.GetCachedMesh(0), nullptr);
    EXPECT_EQ(renderer.GetCachedMesh(1), second);
    EXPECT_EQ(renderer.GetCachedMesh(2), nullptr);
    // The sources end at the first empty slot: nothing is drawn.
    EXPECT_EQ(Sources(renderer), 0);
    device.ClearLog();
    renderer.Render(0, channels);
    EXPECT_TRUE(Drawn("DynamicVBO::DrawChunk").empty());
    renderer.SetMesh();
    EXPECT_EQ(renderer.GetCachedMesh(0), second);
    device.ClearLog();
    renderer.Render(0, channels);
    EXPECT_EQ(Drawn("DynamicVBO::DrawChunk").size(), 1u);

    // A destroyed renderer has left the mesh's user list: deleting the mesh reaches nothing freed.
    DestroyObjectImmediateWithRules(&renderer, true);
    DeleteObjectLocked(second);
}

TEST_F(ParticleMeshDrawingTest, ChunksStopAtSixteenBitIndicesAndIndicesStayInTheirChunk)
{
    MakeCurrent();
    ParticleSystem& system = SystemWith(70);
    MeshRenderer(system, {MakeMesh(1000, 1, 0, true)});
    g_MeshChunks.clear();
    g_MeshDevice = &device;
    RecordingDynamicVBO::s_OnDrawChunk = &RecordMeshChunk;
    device.ClearLog();
    RendererOf(system).Render(0, channels);
    ASSERT_FALSE(g_MeshChunks.empty());
    uint32_t drawn = 0;
    for (const auto& chunk : g_MeshChunks)
    {
        EXPECT_LE(chunk.first, 65535u);
        EXPECT_LT(chunk.second, chunk.first);
        drawn += chunk.first;
    }
    EXPECT_EQ(drawn, 70000u);
    EXPECT_EQ(g_MeshChunks.size(), 2u);  // 65 and 5 particles
}

TEST_F(ParticleMeshDrawingTest, AMeshRendererInABatchDrawsItsOwnIndexedChunks)
{
    MakeCurrent();
    ParticleSystem& billboards = SystemWith(10);
    ParticleSystem& meshParticles = SystemWith(2);
    MeshRenderer(meshParticles, {MakeMesh(4)});
    device.ClearLog();
    RenderBatch({&billboards, &meshParticles, &billboards});
    EXPECT_EQ(Drawn("DynamicVBO::GetChunk"),
              (std::vector<std::string>{"DynamicVBO::GetChunk(47, 40, 0, 2)", "DynamicVBO::GetChunk(13, 8, 12, 0)",
                                        "DynamicVBO::GetChunk(47, 40, 0, 2)"}));
}

TEST(ParticleMeshVertices, MeshChoiceSplitsTheRandomRangeEvenly)
{
    for (uint32_t seed = 0; seed < 2000; ++seed)
    {
        const float r = ParticleRandomValue(seed, 0xBC524E5Fu);
        EXPECT_EQ(ParticleSystemRenderer::ChooseMesh(seed, 1), 0);
        EXPECT_EQ(ParticleSystemRenderer::ChooseMesh(seed, 2), r <= 0.5f ? 0 : 1) << seed;
        const int four = ParticleSystemRenderer::ChooseMesh(seed, 4);
        EXPECT_TRUE(r <= 0.25f * float(four + 1) && (four == 0 || r > 0.25f * float(four))) << seed;
    }
}

TEST(ParticleMeshVertices, VerticesArePlacedTurnedScaledAndTinted)
{
    const Vector3f position(1.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 1.0f);
    const Vector4f tangent(1.0f, 0.0f, 0.0f, -1.0f);
    const ColorRGBA32 meshColor = {32, 64, 255, 128};
    const Vector2f uv(0.25f, 0.75f);
    ParticleMeshSource source = {};
    source.vertexCount = 1;
    source.positions = {reinterpret_cast<uint8_t*>(const_cast<Vector3f*>(&position)), 0};
    source.normals = {reinterpret_cast<uint8_t*>(const_cast<Vector3f*>(&normal)), 0};
    source.tangents = {reinterpret_cast<uint8_t*>(const_cast<Vector4f*>(&tangent)), 0};
    source.colors = {reinterpret_cast<uint8_t*>(const_cast<ColorRGBA32*>(&meshColor)), 0};
    source.uvs = {reinterpret_cast<uint8_t*>(const_cast<Vector2f*>(&uv)), 0};
    // A quarter turn about z at (0, 0, 5), size 2.
    Matrix4x4f rotation;
    rotation.SetTR(Vector3f(0.0f, 0.0f, 5.0f), Quaternionf(0.0f, 0.0f, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    Matrix4x4f placement = rotation;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            placement.m_Data[column * 4 + row] *= 2.0f;
    ParticleMeshVertex52 v52;
    ParticleMeshVertex52* out = &v52;
    ParticleSystemRenderer::WriteMeshVertices(source, ColorRGBA32{128, 128, 128, 255}, placement, rotation, out);
    EXPECT_EQ(out, &v52 + 1);
    EXPECT_NEAR(v52.position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v52.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(v52.position.z, 5.0f, 1e-5f);
    EXPECT_NEAR(v52.normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(v52.tangent.y, 1.0f, 1e-5f);
    EXPECT_EQ(v52.tangent.w, -1.0f);
    EXPECT_EQ(v52.uv.x, 0.25f);
    EXPECT_EQ((std::vector<int>{v52.color.r, v52.color.g, v52.color.b, v52.color.a}), (std::vector<int>{16, 32, 128, 128}));
    ParticleMeshVertex24 v24;
    ParticleMeshVertex24* small = &v24;
    ParticleSystemRenderer::WriteMeshVertices(source, ColorRGBA32{255, 255, 255, 255}, placement, rotation, small);
    EXPECT_EQ((std::vector<int>{v24.color.r, v24.color.g, v24.color.b, v24.color.a}), (std::vector<int>{32, 64, 255, 128}));
}

#endif
