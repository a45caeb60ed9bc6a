// The legacy particle renderer: the quads of every render mode written for one particle, the
// on-screen size limit, the texture-sheet tiles, the sorted mode's order and a draw through the
// recording device.

#include "Runtime/Particles/Tests/Legacy/LegacyParticleTestSupport.h"

#if VOREL_WITH_SCRIPTING_RUNTIME

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleRenderer.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cmath>
#include <memory>

using namespace ParticlesTestSupport;

namespace
{
Particle MakeParticle(Vector3f position, float size = 1.0f, float rotation = 0.0f, Vector3f velocity = Vector3f(0, 0, 0))
{
    Particle p = {};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = rotation;
    p.energy = p.startEnergy = 1.0f;
    p.color = ColorRGBA32{10, 20, 30, 40};
    return p;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class LegacyRendererTest : public LegacyParticleTest
{
protected:
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        GameObject& go = MakeObject({"EllipsoidParticleEmitter", "ParticleRenderer"});
        emitter = &Get<EllipsoidParticleEmitter>(go);
        emitter->SetEmit(false);
        renderer = &Get<ParticleRenderer>(go);
        view.SetIdentity();
    }
    // Draw constants with no size limit in play (an orthographic camera of huge width).
    LegacyParticleDrawParams Params(int mode, float width = 1e6f, float nearPlane = 1.0f, bool orthographic = true)
    {
        renderer->SetRenderMode(mode);
        return renderer->MakeDrawParams(view, true, Vector3f(0, 0, 0), Vector3f(0, 0, 1), width, nearPlane, orthographic);
    }
    std::vector<LegacyParticleVertex> Write(const LegacyParticleDrawParams& params, std::vector<Particle> particles)
    {
        std::vector<LegacyParticleVertex> out(particles.size() * 4);
        ParticleRenderer::WriteVertices(params, particles.data(), particles.size(), out.data());
        return out;
    }
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    Matrix4x4f view;
};
} // namespace

TEST_F(LegacyRendererTest, ABillboardFacesTheViewWithTheWholeTexture)
{
    const std::vector<LegacyParticleVertex> v = Write(Params(0), {MakeParticle(Vector3f(0, 0, -10))});
    const Vector3f corners[4] = {Vector3f(-0.5f, 0.5f, -10), Vector3f(0.5f, 0.5f, -10), Vector3f(0.5f, -0.5f, -10),
                                 Vector3f(-0.5f, -0.5f, -10)};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(v[size_t(k)].position, corners[k]) << k;
        EXPECT_EQ(v[size_t(k)].normal, Vector3f(0, 0, 1));
        EXPECT_EQ(v[size_t(k)].u, uvs[k][0]);
        EXPECT_EQ(v[size_t(k)].v, uvs[k][1]);
        EXPECT_EQ(v[size_t(k)].color.a, 40);
    }
}

TEST_F(LegacyRendererTest, APerspectiveLimitCapsTheSizeOnScreen)
{
    renderer->SetMaxParticleSize(0.25f);
    const Particle p = MakeParticle(Vector3f(0, 0, -2));
    std::vector<LegacyParticleVertex> v = Write(Params(0, 1.0f, 1.0f, false), {p});
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 0.5f, 1e-6f);
    // The flat modes take the limit a little nearer (at depth -2.7071).
    v = Write(Params(4, 1.0f, 1.0f, false), {p});
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 0.6767767f, 1e-5f);
}

TEST_F(LegacyRendererTest, HorizontalBillboardsLieInTheXZPlane)
{
    std::vector<LegacyParticleVertex> v = Write(Params(4), {MakeParticle(Vector3f(0, 0, 0), 2.0f)});
    const Vector3f square[4] = {Vector3f(-1, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, -1), Vector3f(-1, 0, -1)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(v[size_t(k)].position, square[k]) << k;
    // Any rotation: the corners turn onto the axes (a diamond of diagonal 2).
    v = Write(Params(4), {MakeParticle(Vector3f(0, 0, 0), 2.0f, 0.0001f)});
    const Vector3f diamond[4] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 0, -1)};
    for (int k = 0; k < 4; ++k)
        ExpectNear(v[size_t(k)].position, diamond[k], 1e-3f);
}

TEST_F(LegacyRendererTest, StretchedParticlesTrailBehindTheirVelocity)
{
    renderer->SetLengthScale(2.0f);
    renderer->SetVelocityScale(0.0f);
    std::vector<LegacyParticleVertex> v = Write(Params(3), {MakeParticle(Vector3f(0, 0, -10), 1.0f, 0, Vector3f(1, 0, 0))});
    ExpectNear(v[0].position, Vector3f(0, -0.5f, -10));
    ExpectNear(v[1].position, Vector3f(-2, -0.5f, -10));
    ExpectNear(v[2].position, Vector3f(-2, 0.5f, -10));
    ExpectNear(v[3].position, Vector3f(0, 0.5f, -10));
    // Too slow: a point.
    v = Write(Params(3), {MakeParticle(Vector3f(0, 0, -10), 1.0f, 0, Vector3f(0.0031f, 0, 0))});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(v[size_t(k)].position, Vector3f(0, 0, -10));
    // The stretch is built in particle space, then transformed.
    view.Get(0, 0) = 2.0f;
    renderer->SetLengthScale(1.0f);
    renderer->SetVelocityScale(1.0f);
    v = Write(Params(3), {MakeParticle(Vector3f(0, 0, -10), 1.0f, 0, Vector3f(1, 0, 0))});
    EXPECT_NEAR(v[0].position.x - v[1].position.x, 4.0f, 1e-5f);
}

TEST_F(LegacyRendererTest, UnknownModesDrawDegenerateQuads)
{
    const std::vector<LegacyParticleVertex> v = Write(Params(9), {MakeParticle(Vector3f(1, 2, 3))});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(v[size_t(k)].position, Vector3f(1, 2, 3));
}

TEST_F(LegacyRendererTest, TheSortedModeOrdersFarthestFirstAndKeepsTies)
{
    std::vector<Particle> p = {MakeParticle(Vector3f(1, 0, -5)), MakeParticle(Vector3f(2, 0, -10)),
                               MakeParticle(Vector3f(3, 0, -7)), MakeParticle(Vector3f(4, 0, -7))};
    ParticleRenderer::SortByDepth(view, p.data(), p.size());
    const float order[4] = {2, 3, 4, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p[size_t(i)].position.x, order[i]) << i;
}

namespace
{
struct TileRow
{
    float energy;
    float cycles;
    int tile;
};
class LegacyRendererTiles : public LegacyRendererTest, public ::testing::WithParamInterface<TileRow>
{
};
} // namespace

TEST_P(LegacyRendererTiles, StepThroughTheSheetOverTheLife)
{
    renderer->SetUvAnimationXTile(4);
    renderer->SetUvAnimationYTile(2);
    renderer->SetUvAnimationCycles(GetParam().cycles);
    ASSERT_EQ(renderer->GetUvTileCount(), 8);
    Particle p = MakeParticle(Vector3f(0, 0, 0));
    p.energy = GetParam().energy;
    const std::vector<LegacyParticleVertex> v = Write(Params(0), {p});
    const Rectf& tile = renderer->GetUvTiles()[GetParam().tile];
    EXPECT_EQ(v[0].u, tile.x);
    EXPECT_EQ(v[0].v, tile.y + tile.height);
    EXPECT_EQ(v[2].u, tile.x + tile.width);
    EXPECT_EQ(v[2].v, tile.y);
}

INSTANTIATE_TEST_SUITE_P(Life, LegacyRendererTiles,
                         ::testing::Values(TileRow{0.7f, 1.0f, 2}, TileRow{0.5f, 1.0f, 4}, TileRow{0.0f, 1.0f, 0},
                                           TileRow{0.7f, 2.0f, 4}));

TEST_F(LegacyRendererTest, TileTablesRunRowByRowFromTheTop)
{
    renderer->SetUvAnimationXTile(2);
    renderer->SetUvAnimationYTile(3);
    ASSERT_EQ(renderer->GetUvTileCount(), 6);
    const Rectf expected[6] = {Rectf(0, 2 / 3.0f, 0.5f, 1 / 3.0f), Rectf(0.5f, 2 / 3.0f, 0.5f, 1 / 3.0f),
                               Rectf(0, 1 / 3.0f, 0.5f, 1 / 3.0f), Rectf(0.5f, 1 / 3.0f, 0.5f, 1 / 3.0f),
                               Rectf(0, 0, 0.5f, 1 / 3.0f),        Rectf(0.5f, 0, 0.5f, 1 / 3.0f)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(renderer->GetUvTiles()[i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(renderer->GetUvTiles()[i].y, expected[i].y, 1e-6f) << i;
        EXPECT_NEAR(renderer->GetUvTiles()[i].width, expected[i].width, 1e-6f) << i;
        EXPECT_NEAR(renderer->GetUvTiles()[i].height, expected[i].height, 1e-6f) << i;
    }
    renderer->SetUvAnimationXTile(1);
    renderer->SetUvAnimationYTile(1);
    EXPECT_EQ(renderer->GetUvTileCount(), 0);
}

TEST_F(LegacyRendererTest, TileSettersClampAndRebuildOnlyOnChange)
{
    renderer->SetUvAnimationXTile(-3);
    EXPECT_EQ(renderer->GetUvAnimationXTile(), 1);
    const Rectf custom[3] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 0.5f, 0.5f), Rectf(0.5f, 0.5f, 0.5f, 0.5f)};
    renderer->SetUvTiles(custom, 3);
    renderer->SetUvAnimationXTile(1);  // the stored value: no rebuild
    EXPECT_EQ(renderer->GetUvTileCount(), 3);
    renderer->SetUvAnimationCycles(-2.0f);
    EXPECT_EQ(renderer->GetUvAnimationCycles(), 0.0f);
}

TEST_F(LegacyRendererTest, HugeTileCountsBuildNoTable)
{
    LogCatcher log;
    renderer->SetUvAnimationXTile(1 << 30);
    EXPECT_EQ(renderer->GetUvTileCount(), 0);
    renderer->SetUvAnimationXTile(300);
    renderer->SetUvAnimationYTile(300);
    EXPECT_EQ(renderer->GetUvTileCount(), 0);
    EXPECT_EQ(log.Count(kLogTypeError), 2);
    renderer->SetUvAnimationYTile(200);  // 60,000 tiles: under the cap
    EXPECT_EQ(renderer->GetUvTileCount(), 60000);
}

namespace
{
class LegacyRendererDrawTest : public LegacyRendererTest
{
protected:
    void SetUp() override
    {
        LegacyRendererTest::SetUp();
        SetGfxDevice(&device);
        GameObject& cameraObject = MakeObject({"Camera"}, "Camera");
        camera = cameraObject.QueryComponent<Camera>();
        current.reset(new ScopedCurrentCamera(camera));
        channels.Bind(kShaderChannelVertex, 1);
    }
    void TearDown() override
    {
        current.reset();
        SetGfxDevice(nullptr);
        LegacyRendererTest::TearDown();
    }
    GfxDeviceRecording device;
    Camera* camera = nullptr;
    std::unique_ptr<ScopedCurrentCamera> current;
    ChannelAssigns channels;
};
} // namespace

TEST_F(LegacyRendererDrawTest, OneChunkOfQuadsPerRendererAndTheSortPersists)
{
    renderer->SetRenderMode(2);
    renderer->SetMaxParticleSize(1e6f);
    const float depths[4] = {-5, -10, -7, -7};
    for (float z : depths)
        emitter->Emit3(Vector3f(0, 0, z), Vector3f(0, 0, 0), 1.0f, 5.0f, ColorRGBA32{255, 255, 255, 255}, 0, 0);
    renderer->Render(0, channels);
    const RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.channelMask, 15u);
    EXPECT_EQ(vbo.vertexCount, 16u);
    EXPECT_EQ(vbo.renderMode, kDrawQuads);
    const LegacyParticleVertex* v = reinterpret_cast<const LegacyParticleVertex*>(vbo.VertexData());
    EXPECT_FLOAT_EQ(v[0].position.z, -10.0f);
    EXPECT_FLOAT_EQ(v[12].position.z, -5.0f);
    EXPECT_EQ(emitter->GetParticleArray()[0].position.z, -10.0f);
    EXPECT_EQ(emitter->GetParticleArray()[3].position.z, -5.0f);

    // Nothing to draw, nothing requested.
    emitter->ClearParticles();
    device.ClearLog();
    renderer->Render(0, channels);
    EXPECT_TRUE(device.Log().empty());
}

TEST_F(LegacyRendererDrawTest, VisibilityAndBoundsFollowTheEmitter)
{
    emitter->maxSize = 1.0f;
    renderer->UpdateRenderer();
    EXPECT_FALSE(renderer->GetSceneVisibility());
    emitter->Emit3(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1.0f, 5.0f, ColorRGBA32{255, 255, 255, 255}, 0, 0);
    emitter->UpdateParticles(0.02f);  // refreshes the info and queues the renderer
    EXPECT_TRUE(renderer->IsInUpdateList());
    renderer->UpdateRenderer();
    EXPECT_TRUE(renderer->GetSceneVisibility());
    renderer->UpdateTransformInfo();
    const AABB& world = renderer->GetWorldAABBCached();
    EXPECT_NEAR(world.GetCenter().y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.GetExtent().x, 0.70710677f, 1e-5f);
}

#endif
