// The initial module: start values and their random draws, seeding, closed-form starts, gravity,
// consistency and the stored layout.

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ParticlesTestSupport;

namespace
{
ParticleSystemReadOnlyState SeededState(uint32_t seed)
{
    ParticleSystemReadOnlyState readOnly;
    readOnly.randomSeed = seed;
    readOnly.lengthInSec = 4.0f;
    return readOnly;
}

// Random start values on every draw-dependent field: size 1 .. 2, rotation −1 .. 1, colour black
// to white by the draw's byte.
void RandomizeStartValues(InitialModule& module)
{
    const Keyframe sizes[2] = {Keyframe(0.0f, 2.0f), Keyframe(1.0f, 2.0f)};
    const Keyframe smallSizes[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    module.startSize.GetMaxCurve().Assign(sizes, 2, kCurveWrapClamp, kCurveWrapClamp);
    module.startSize.GetMinCurve().Assign(smallSizes, 2, kCurveWrapClamp, kCurveWrapClamp);
    module.startSize.SetMode(CurveModeTwoConstants);
    const Keyframe up[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    const Keyframe down[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, -1.0f)};
    module.startRotation.GetMaxCurve().Assign(up, 2, kCurveWrapClamp, kCurveWrapClamp);
    module.startRotation.GetMinCurve().Assign(down, 2, kCurveWrapClamp, kCurveWrapClamp);
    module.startRotation.SetMode(CurveModeTwoConstants);
    module.startColor.minColor = ColorRGBA32{0, 0, 0, 0};
    module.startColor.maxColor = ColorRGBA32{255, 255, 255, 255};
    module.startColor.minMaxState = GradientModeTwoColors;
}

void StartParticles(InitialModule& module, ParticleSystemParticles& particles, size_t n, const Matrix4x4f& matrix,
                    const ParticleSystemReadOnlyState& readOnly, float time = 1.0f)
{
    const size_t from = particles.GetCount();
    particles.Resize(from + n);
    module.Start(particles, from, matrix, time, readOnly);
}

void ExpectSameParticle(const ParticleSystemParticles& a, size_t i, const ParticleSystemParticles& b, size_t j)
{
    EXPECT_EQ(a.randomSeed[i], b.randomSeed[j]);
    EXPECT_EQ(a.size[i], b.size[j]);
    EXPECT_EQ(a.rotation[i], b.rotation[j]);
    EXPECT_EQ(std::memcmp(&a.color[i], &b.color[j], 4), 0);
    EXPECT_EQ(a.startLifetime[i], b.startLifetime[j]);
    EXPECT_EQ(a.position[i].x, b.position[j].x);
    EXPECT_EQ(a.velocity[i].z, b.velocity[j].z);
}
} // namespace

TEST(InitialModule, OneDrawForTheStartValuesAndOneForTheSeed)
{
    const ParticleSystemReadOnlyState readOnly = SeededState(7);
    InitialModule module;
    RandomizeStartValues(module);
    module.ResetSeed(readOnly);
    ParticleSystemParticles particles;
    StartParticles(module, particles, 1, Identity(), readOnly);

    ParticleRandom reference(7);
    const uint32_t first = reference.Get();
    const uint32_t second = reference.Get();
    const float v = ParticleRandom::ToFloat(first);
    EXPECT_EQ(particles.randomSeed[0], second);
    EXPECT_FLOAT_EQ(particles.size[0], (1.0f - v) * 1.0f + v * 2.0f);
    EXPECT_FLOAT_EQ(particles.rotation[0], (1.0f - v) * -1.0f + v * 1.0f);
    // Colour from bits 15 to 22 of the first draw: black to white floors to that byte minus one.
    const uint8_t byte = ParticleRandom::ToByte(first);
    EXPECT_EQ(particles.color[0].r, (255 * byte) >> 8);
    EXPECT_EQ(std::memcmp(&module.GetRandom(), &reference, sizeof(reference)), 0);
}

TEST(InitialModule, FixedSeedsRepeatAndSeedZeroTakesTheCounter)
{
    ParticleSystemParticles a, b;
    for (ParticleSystemParticles* particles : {&a, &b})
    {
        InitialModule module;
        RandomizeStartValues(module);
        module.AwakeFromLoad(SeededState(7));
        StartParticles(module, *particles, 20, Identity(), SeededState(7));
    }
    for (size_t i = 0; i < 20; ++i)
        ExpectSameParticle(a, i, b, i);

    ResetParticleSystemSeedCounter();
    InitialModule first, second;
    first.ResetSeed(SeededState(0));
    second.ResetSeed(SeededState(0));
    const ParticleRandom one(1), two(2);
    EXPECT_EQ(std::memcmp(&first.GetRandom(), &one, sizeof(ParticleRandom)), 0);
    EXPECT_EQ(std::memcmp(&second.GetRandom(), &two, sizeof(ParticleRandom)), 0);
    EXPECT_NE(first.GetRandom().Get(), second.GetRandom().Get());
}

TEST(InitialModule, StartValuesAtTheEmitter)
{
    InitialModule module;
    module.startSize.SetScalar(-1.0f);
    module.startLifetime.SetScalar(3.0f);
    module.startRotation.SetScalar(0.75f);
    module.startColor.maxColor = ColorRGBA32{10, 20, 30, 40};
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    ParticleSystemParticles particles;
    particles.EnableRotationAxis();
    particles.EnableAngularVelocity();
    particles.SetSubEmitCounterCount(2);
    particles.Resize(1);
    particles.angularVelocity[0] = 5.0f;
    particles.subEmitCounter[1][0] = 0.5f;
    StartParticles(module, particles, 2, matrix, SeededState(3));
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(particles.size[i], 0.0f);
        EXPECT_EQ(particles.lifetime[i], 3.0f);
        EXPECT_EQ(particles.startLifetime[i], 3.0f);
        EXPECT_EQ(particles.rotation[i], 0.75f);
        EXPECT_EQ(particles.color[i].b, 30);
        EXPECT_EQ(particles.position[i].z, 3.0f);
        // +z turned 90° about y is +x.
        EXPECT_NEAR(particles.velocity[i].x, 1.0f, 1e-6f);
        EXPECT_NEAR(particles.velocity[i].z, 0.0f, 1e-6f);
        EXPECT_EQ(particles.rotationAxis[i].z, 1.0f);
        EXPECT_EQ(particles.angularVelocity[i], 0.0f);
        EXPECT_EQ(particles.subEmitCounter[1][i], 0.0f);
        EXPECT_EQ(SqrMagnitude(particles.stepVelocity[i]), 0.0f);
    }
    // The particle before fromIndex is not touched.
    EXPECT_EQ(particles.angularVelocity[0], 5.0f);
}

TEST(InitialModule, ClosedFormSkipsTheDeadAndAgesTheRest)
{
    const ParticleSystemReadOnlyState readOnly = SeededState(11);
    InitialModule closed, reference;
    for (InitialModule* module : {&closed, &reference})
    {
        RandomizeStartValues(*module);
        module->startLifetime.SetScalar(1.2f);
        module->ResetSeed(readOnly);
    }
    const ProceduralEmission record{1.0f, 0.5f, 0.2f, 0.1f, 10, 8, 0};
    ParticleSystemParticles particles;
    closed.StartClosedForm(particles, record, readOnly, ParticleSystemState());

    ParticleSystemParticles expected;
    for (int w = 0; w < 10; ++w)
    {
        const float remaining = 1.2f - 0.5f - (w < 8 ? (w + 0.2f) * 0.1f : 0.0f);
        if (remaining < 0.0f)
        {
            reference.GetRandom().Get();  // the dead particle's start draw
            continue;
        }
        StartParticles(reference, expected, 1, Identity(), readOnly, 1.0f);
        expected.lifetime.back() = remaining;
    }
    ASSERT_EQ(expected.GetCount(), 9u);  // w = 7 is dead
    ASSERT_EQ(particles.GetCount(), 9u);
    for (size_t i = 0; i < 9; ++i)
    {
        ExpectSameParticle(particles, i, expected, i);
        EXPECT_FLOAT_EQ(particles.lifetime[i], expected.lifetime[i]);
    }
}

namespace
{
Vector3f EarthGravity() { return Vector3f(0.0f, -9.81f, 0.0f); }

class InitialModuleGravity : public ::testing::Test
{
protected:
    void SetUp() override { SetParticleGravityQuery(&EarthGravity); }
    void TearDown() override { SetParticleGravityQuery(nullptr); }
};
} // namespace

TEST_F(InitialModuleGravity, UpdateAddsGravityAndClearsTheStepValues)
{
    InitialModule module;
    module.gravityModifier = 1.0f;
    ParticleSystemReadOnlyState world;
    world.moveWithTransform = false;
    ParticleSystemParticles particles;
    particles.EnableAngularVelocity();
    particles.Resize(3);
    for (size_t i = 0; i < 3; ++i)
    {
        particles.velocity[i] = Vector3f(1.0f, 0.0f, 0.0f);
        particles.stepVelocity[i] = Vector3f(2.0f, 2.0f, 2.0f);
        particles.angularVelocity[i] = 3.0f;
    }
    // The frame hands the jobs the gravity it read on the main thread.
    ParticleSystemState state;
    state.gravity = QueryParticleGravity();
    module.Update(particles, 0, 2, 0.02f, world, state);
    EXPECT_NEAR(particles.velocity[0].y, -0.1962f, 1e-6f);
    EXPECT_EQ(particles.velocity[0].x, 1.0f);
    EXPECT_EQ(SqrMagnitude(particles.stepVelocity[1]), 0.0f);
    EXPECT_EQ(particles.angularVelocity[1], 0.0f);
    // Outside [first, end) nothing changes.
    EXPECT_EQ(particles.velocity[2].y, 0.0f);
    EXPECT_EQ(particles.angularVelocity[2], 3.0f);

    // |Δv| below 1e-4 adds nothing.
    module.gravityModifier = 0.0005f;
    module.Update(particles, 0, 1, 0.02f, world, state);
    EXPECT_NEAR(particles.velocity[0].y, -0.1962f, 1e-6f);
}

TEST_F(InitialModuleGravity, LocalSpaceTurnsGravityIntoTheEmitterAxes)
{
    InitialModule module;
    module.gravityModifier = 1.0f;
    ParticleSystemReadOnlyState local;
    ParticleSystemState state;
    state.gravity = QueryParticleGravity();
    const float h = std::sqrt(0.5f);
    state.localToWorld.SetTR(Vector3f(5.0f, 6.0f, 7.0f), Quaternionf(0.0f, 0.0f, h, h));  // 90° about z
    Vector3f g = module.GetGravity(local, state);
    EXPECT_NEAR(g.x, -9.81f, 1e-5f);
    EXPECT_NEAR(g.y, 0.0f, 1e-5f);
    state.emitterScale = Vector3f(3.0f, 0.5f, 2.0f);
    const Vector3f scaled = module.GetGravity(local, state);
    EXPECT_EQ(scaled.x, g.x);
    EXPECT_EQ(scaled.y, g.y);
    // World space takes the gravity as it is.
    ParticleSystemReadOnlyState world;
    world.moveWithTransform = false;
    g = module.GetGravity(world, state);
    EXPECT_NEAR(g.y, -9.81f, 1e-6f);
}

TEST(InitialModule, NoPhysicsMeansNoGravity)
{
    InitialModule module;
    module.gravityModifier = 1.0f;
    const Vector3f g = module.GetGravity(ParticleSystemReadOnlyState(), ParticleSystemState());
    EXPECT_EQ(SqrMagnitude(g), 0.0f);
}

namespace
{
struct InitialConsistencyRow
{
    const char* name;
    float lifetime, size;
    int32_t maxParticles;
    float expectedLifetime, expectedSize;
    int32_t expectedMax;
};

std::ostream& operator<<(std::ostream& out, const InitialConsistencyRow& row) { return out << row.name; }

class InitialModuleConsistency : public ::testing::TestWithParam<InitialConsistencyRow>
{
};

TEST_P(InitialModuleConsistency, ClampsTheSettings)
{
    const InitialConsistencyRow& row = GetParam();
    InitialModule module;
    module.startLifetime.SetScalar(row.lifetime);
    module.startSize.SetScalar(row.size);
    module.maxNumParticles = row.maxParticles;
    module.CheckConsistency();
    EXPECT_EQ(module.startLifetime.GetScalar(), row.expectedLifetime);
    EXPECT_EQ(module.startSize.GetScalar(), row.expectedSize);
    EXPECT_EQ(module.maxNumParticles, row.expectedMax);
    EXPECT_TRUE(module.startLifetime.CachesValid());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InitialModuleConsistency,
    ::testing::Values(InitialConsistencyRow{"ShortLifetime", 0.01f, 1.0f, 10, 0.05f, 1.0f, 10},
                      InitialConsistencyRow{"LongLifetime", 1e6f, 1.0f, 10, 100000.0f, 1.0f, 10},
                      InitialConsistencyRow{"NegativeSize", 1.0f, -1.0f, 10, 1.0f, 0.0f, 10},
                      InitialConsistencyRow{"NegativeMaximum", 1.0f, 1.0f, -1, 1.0f, 1.0f, 0}),
    [](const ::testing::TestParamInfo<InitialConsistencyRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(InitialModule, StoredLayoutAlwaysEnabled)
{
    StoredBytes stored;
    stored.Add(uint8_t(0)).Align();  // a stored false is written back as true
    stored.AddDefaultMinMaxCurve(2.0f).AddDefaultMinMaxCurve(5.0f);
    stored.AddDefaultGradient().AddDefaultGradient().Add(uint32_t(0xFFFFFFFFu)).Add(uint32_t(0xFF0000FFu));
    stored.Add(int16_t(0)).Align();
    stored.AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(0.5f);
    stored.Add(0.25f).Add(0.0f).Add(int32_t(500));

    InitialModule module;
    EXPECT_EQ(ReadValue(module, stored.bytes), stored.bytes.size());
    EXPECT_EQ(module.startLifetime.GetScalar(), 2.0f);
    EXPECT_EQ(module.startSpeed.GetScalar(), 5.0f);
    EXPECT_EQ(module.startColor.maxColor.r, 255);
    EXPECT_EQ(module.startColor.maxColor.g, 0);
    EXPECT_EQ(module.startRotation.GetScalar(), 0.5f);
    EXPECT_EQ(module.gravityModifier, 0.25f);
    EXPECT_EQ(module.maxNumParticles, 500);

    std::vector<uint8_t> expected = stored.bytes;
    expected[0] = 1;
    EXPECT_EQ(WriteValue(module), expected);

    // The type-tree and remapping walks enable it too.
    module.SetEnabled(false);
    const TypeTree tree = TreeOf(module);
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"enabled", "startLifetime", "startSpeed", "startColor",
                                                          "startSize", "startRotation", "gravityModifier",
                                                          "inheritVelocity", "maxNumParticles"}));
    module.SetEnabled(false);
    CountingFunctor functor;
    PPtrRemapTransfer remap(0, true);
    remap.SetFunctor(&functor);
    remap.Transfer(module, "value");
    EXPECT_TRUE(module.GetEnabled());
    EXPECT_TRUE(functor.visited.empty());
}
