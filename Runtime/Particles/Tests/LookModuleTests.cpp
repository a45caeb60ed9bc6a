// The modules that shape a particle's look: colour and size on the renderer's arrays (over the
// life and by speed), rotation into the angular velocity and its closed form, the speed ranges'
// consistency, and the stored layouts of the ten over-lifetime modules.

#include "Runtime/Particles/ParticleCurvePaths.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace ParticlesTestSupport;

// Named, so that the helpers of the other test files in the same batch stay apart.
namespace LookModuleTests
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

GradientNEW TwoKeyGradient(ColorRGBA start, ColorRGBA end)
{
    GradientNEW gradient;
    const GradientColorKey colors[2] = {{start, 0.0f}, {end, 1.0f}};
    const GradientAlphaKey alphas[2] = {{start.a, 0.0f}, {end.a, 1.0f}};
    gradient.SetKeys(colors, 2, alphas, 2);
    return gradient;
}

// Four colour keys and three alpha keys at uneven times.
GradientNEW FourKeyGradient(float shift)
{
    GradientNEW gradient;
    const GradientColorKey colors[4] = {{ColorRGBA(1.0f, 0.0f, 0.2f, 1.0f), 0.0f},
                                        {ColorRGBA(0.1f, 0.9f, shift, 1.0f), 0.3f},
                                        {ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f), 0.55f},
                                        {ColorRGBA(shift, 0.1f, 0.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.2f, 0.7f}, {0.8f, 1.0f}};
    gradient.SetKeys(colors, 4, alphas, 3);
    return gradient;
}

std::vector<ColorRGBA32> Colors(size_t n, ColorRGBA32 c) { return std::vector<ColorRGBA32>(n, c); }

void ExpectColorNear(ColorRGBA32 a, ColorRGBA32 b, int tolerance)
{
    EXPECT_LE(std::abs(int(a.r) - int(b.r)), tolerance);
    EXPECT_LE(std::abs(int(a.g) - int(b.g)), tolerance);
    EXPECT_LE(std::abs(int(a.b) - int(b.b)), tolerance);
    EXPECT_LE(std::abs(int(a.a) - int(b.a)), tolerance);
}

TEST(ColorModule, MultipliesEachChannelByTheModuleColourPlusOneOver256)
{
    ModuleStorage s(3);
    ColorModule module;
    module.gradient.maxColor = ColorRGBA32{255, 255, 255, 128};
    std::vector<ColorRGBA32> colors = {{200, 10, 0, 255}, {255, 255, 255, 100}, {1, 2, 3, 0}};
    module.Update(s.particles, colors.data(), 0, 3);
    EXPECT_EQ(PackColor(colors[0]), PackColor(ColorRGBA32{200, 10, 0, 128}));
    EXPECT_EQ(PackColor(colors[1]), PackColor(ColorRGBA32{255, 255, 255, 50}));
    EXPECT_EQ(PackColor(colors[2]), PackColor(ColorRGBA32{1, 2, 3, 0}));
    // 0 clears a channel; only the range given is touched.
    module.gradient.maxColor = ColorRGBA32{0, 255, 255, 255};
    module.Update(s.particles, colors.data(), 1, 2);
    EXPECT_EQ(colors[0].r, 200);
    EXPECT_EQ(colors[1].r, 0);
    EXPECT_EQ(colors[2].r, 1);
}

TEST(ColorModule, TwoColoursBlendByTheParticlesOwnByte)
{
    // A seed whose byte is 0 gives the min colour exactly.
    uint32_t blackSeed = 0;
    while (ParticleRandomByte(blackSeed, kParticleRandomColor) != 0)
        ++blackSeed;
    ModuleStorage s(64);
    s.particles.randomSeed[0] = blackSeed;
    ColorModule module;
    module.gradient.minColor = ColorRGBA32{0, 0, 0, 0};
    module.gradient.maxColor = ColorRGBA32{255, 255, 255, 255};
    module.gradient.minMaxState = GradientModeTwoColors;
    std::vector<ColorRGBA32> colors = Colors(s.Count(), ColorRGBA32{255, 255, 255, 255});
    module.Update(s.particles, colors.data(), 0, s.Count());
    EXPECT_EQ(PackColor(colors[0]), 0u);
    for (size_t i = 1; i < s.Count(); ++i)
    {
        const uint8_t byte = ParticleRandomByte(s.particles.randomSeed[i], kParticleRandomColor);
        EXPECT_EQ(colors[i].g, (255 * byte) >> 8) << i;  // 255 × b ÷ 256, times white
    }
}

// The module reads the fast forms exactly; they follow the plain evaluation within two steps (a
// fast form samples each kind of key at the other kind's times, and every sample is floored).
TEST(ColorModule, GradientStatesUseTheFastForms)
{
    const size_t n = 10000;
    ModuleStorage s(n);
    for (size_t i = 0; i < n; ++i)
        s.particles.lifetime[i] = s.particles.startLifetime[i] * (1.0f - float(i) / float(n - 1));
    for (const int state : {int(GradientModeGradient), int(GradientModeTwoGradients)})
    {
        ColorModule module;
        module.gradient.maxGradient = FourKeyGradient(0.0f);
        module.gradient.minGradient = FourKeyGradient(1.0f);
        module.gradient.minMaxState = int16_t(state);
        FastGradient max, min;
        module.gradient.PrepareFastGradients(max, min);
        std::vector<ColorRGBA32> colors = Colors(n, ColorRGBA32{255, 255, 255, 255});
        module.Update(s.particles, colors.data(), 0, n);
        int worst = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const float a = NormalizedAge(s.particles, i);
            const uint8_t byte = ParticleRandomByte(s.particles.randomSeed[i], kParticleRandomColor);
            const ColorRGBA32 fast = state == GradientModeGradient ? GradientColorToRGBA32(max.Evaluate(a))
                                                                   : MinMaxGradient::EvaluateFastTwoGradients(max, min, a, byte);
            ASSERT_EQ(PackColor(colors[i]), PackColor(fast)) << "state " << state << " particle " << i;
            const ColorRGBA32 plain = module.gradient.Evaluate(a, byte);
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int((&colors[i].r)[c]) - int((&plain.r)[c])));
        }
        EXPECT_LE(worst, 2) << "state " << state;
    }
}

TEST(ColorBySpeedModule, MapsTheSpeedRangeOntoTheGradient)
{
    ModuleStorage s(4);
    ColorBySpeedModule module;
    module.gradient.maxGradient = TwoKeyGradient(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    module.gradient.minMaxState = GradientModeGradient;
    module.range = Vector2f(0.0f, 10.0f);
    // The speed counts velocity and step velocity together.
    s.particles.velocity[0] = Vector3f(3.0f, 0.0f, 0.0f);
    s.particles.stepVelocity[0] = Vector3f(0.0f, 4.0f, 0.0f);
    s.particles.velocity[1] = Vector3f(0.0f, 0.0f, 0.0f);
    s.particles.velocity[2] = Vector3f(0.0f, 0.0f, -50.0f);
    s.particles.velocity[3] = Vector3f(kNaN, 0.0f, 0.0f);
    std::vector<ColorRGBA32> colors = Colors(4, ColorRGBA32{255, 255, 255, 255});
    module.Update(s.particles, colors.data(), 0, 4);
    const GradientColorByte middle = module.gradient.maxGradient.Evaluate(0.5f);
    ExpectColorNear(colors[0], ColorRGBA32{middle.r, middle.g, middle.b, middle.a}, 1);
    EXPECT_NEAR(colors[0].r, 127, 1);
    EXPECT_NEAR(colors[0].b, 127, 1);
    EXPECT_EQ(PackColor(colors[1]), PackColor(ColorRGBA32{255, 0, 0, 255}));
    EXPECT_EQ(PackColor(colors[2]), PackColor(ColorRGBA32{0, 0, 255, 255}));
    EXPECT_EQ(PackColor(colors[3]), PackColor(ColorRGBA32{255, 0, 0, 255}));  // NaN speed reads the start
}

TEST(SizeModule, ANegativeFactorDrawsNothingAndTheStoredSizeStays)
{
    ModuleStorage s(2);
    s.particles.size[0] = s.particles.size[1] = 3.0f;
    SizeModule module;
    SetCurve(module.curve, {CurveKey(0.0f, -1.0f), CurveKey(1.0f, -1.0f)});
    std::vector<float> sizes = {3.0f, 3.0f};
    module.Update(s.particles, sizes.data(), 0, 2);
    EXPECT_EQ(sizes[0], 0.0f);
    EXPECT_EQ(s.particles.size[0], 3.0f);
    // The all-scalar path: max(scalar, 0).
    module.curve.SetMode(CurveModeScalar);
    module.curve.SetScalar(0.5f);
    sizes = {3.0f, 3.0f};
    module.Update(s.particles, sizes.data(), 0, 2);
    EXPECT_EQ(sizes[1], 1.5f);
}

TEST(SizeBySpeedModule, ReadsTheCurveAtTheSpeedFraction)
{
    ModuleStorage s(3);
    const float speeds[3] = {1.0f, 3.0f, 10.0f};
    for (size_t i = 0; i < 3; ++i)
        s.particles.velocity[i] = Vector3f(0.0f, speeds[i], 0.0f);
    SizeBySpeedModule module;
    SetCurve(module.curve, {CurveKey(0.0f, 0.0f, 1.0f), CurveKey(1.0f, 1.0f, 1.0f)}, 2.0f);
    module.range = Vector2f(2.0f, 4.0f);
    std::vector<float> sizes = {1.0f, 1.0f, 1.0f};
    module.Update(s.particles, sizes.data(), 0, 3);
    EXPECT_NEAR(sizes[0], 0.0f, 1e-6f);
    EXPECT_NEAR(sizes[1], 1.0f, 1e-6f);
    EXPECT_NEAR(sizes[2], 2.0f, 1e-6f);
}

struct RangeCase
{
    const char* name;
    Vector2f stored;
};

std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << c.name; }

class SpeedRanges : public ::testing::TestWithParam<RangeCase>
{
};

// The colour and size ranges move their start down, the rotation range its end up; every range
// leaves a finite, positive scale 1 / (y - x).
TEST_P(SpeedRanges, StayApart)
{
    const RangeCase& c = GetParam();
    ColorBySpeedModule color;
    SizeBySpeedModule size;
    RotationBySpeedModule rotation;
    color.range = size.range = rotation.range = c.stored;
    color.CheckConsistency();
    size.CheckConsistency();
    rotation.CheckConsistency();
    for (const Vector2f& range : {color.range, size.range, rotation.range})
    {
        const float k = 1.0f / (range.y - range.x);
        EXPECT_TRUE(std::isfinite(k) && k > 0.0f) << range.x << " " << range.y;
        EXPECT_TRUE(std::isfinite(-range.x * k));
    }
    EXPECT_EQ(color.range.y, size.range.y);
    EXPECT_EQ(color.range.x, size.range.x);
    if (c.stored.x == 5.0f && c.stored.y == 5.0f)
    {
        EXPECT_FLOAT_EQ(color.range.x, 4.999f);
        EXPECT_FLOAT_EQ(color.range.y, 5.0f);
        EXPECT_FLOAT_EQ(rotation.range.x, 5.0f);
        EXPECT_FLOAT_EQ(rotation.range.y, 5.001f);
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, SpeedRanges,
                         ::testing::Values(RangeCase{"Equal", Vector2f(5.0f, 5.0f)}, RangeCase{"Apart", Vector2f(1.0f, 3.0f)},
                                           RangeCase{"NaN", Vector2f(kNaN, kNaN)}, RangeCase{"Huge", Vector2f(1e38f, -1e38f)},
                                           RangeCase{"Infinite", Vector2f(std::numeric_limits<float>::infinity(),
                                                                          -std::numeric_limits<float>::infinity())}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(RotationModule, AddsToTheAngularVelocityOnlyWhereItIsKept)
{
    RotationModule module;
    module.curve.SetScalar(2.0f);
    ModuleStorage without(4);
    module.Update(without.particles, 0, 4);
    EXPECT_FALSE(without.particles.HasAngularVelocity());
    EXPECT_EQ(without.particles.rotation[0], 0.0f);

    ModuleStorage with(4, 0.25f, 4.0f, true);
    for (int step = 0; step < 3; ++step)
    {
        with.BeginStep(0.02f);
        module.Update(with.particles, 0, 4);
    }
    EXPECT_EQ(with.particles.angularVelocity[3], 2.0f);  // cleared each step, then 2 added
}

TEST(RotationBySpeedModule, ReadsTheCurveAtTheSpeedFraction)
{
    ModuleStorage s(2, 0.25f, 4.0f, true);
    s.particles.velocity[0] = Vector3f(0.0f, 0.0f, 0.5f);
    s.particles.velocity[1] = Vector3f(0.0f, 0.0f, 20.0f);
    RotationBySpeedModule module;
    SetCurve(module.curve, {CurveKey(0.0f, 0.0f, 4.0f), CurveKey(1.0f, 4.0f, 4.0f)});
    module.Update(s.particles, 0, 2);
    EXPECT_NEAR(s.particles.angularVelocity[0], 2.0f, 1e-5f);
    EXPECT_NEAR(s.particles.angularVelocity[1], 4.0f, 1e-5f);
}

TEST(RotationModule, TheClosedFormAddsTheAngleTurnedSinceBirth)
{
    RotationModule module;
    ModuleStorage s(3, 0.5f, 2.0f);
    s.particles.rotation[2] = 0.25f;
    module.UpdateClosedForm(s.particles);
    EXPECT_NEAR(s.particles.rotation[0], 1.0f, 1e-6f);
    EXPECT_NEAR(s.particles.rotation[2], 1.25f, 1e-6f);
    // A linear curve 0 .. 2 of a life of 2 s: at half the life ∫₀^½ 2t dt × 2 = 0.5; with more
    // keys than the caches hold, the same from the segmented form.
    SetCurve(module.curve, {CurveKey(0.0f, 0.0f, 2.0f), CurveKey(1.0f, 2.0f, 2.0f)});
    ModuleStorage t(1, 0.5f, 2.0f);
    module.UpdateClosedForm(t.particles);
    EXPECT_NEAR(t.particles.rotation[0], 0.5f, 1e-5f);
    SetCurve(module.curve, {CurveKey(0.0f, 0.0f, 2.0f), CurveKey(0.25f, 0.5f, 2.0f), CurveKey(0.5f, 1.0f, 2.0f),
                            CurveKey(0.75f, 1.5f, 2.0f), CurveKey(1.0f, 2.0f, 2.0f)});
    ASSERT_FALSE(module.curve.CachesValid());
    t.particles.rotation[0] = 0.0f;
    module.UpdateClosedForm(t.particles);
    EXPECT_NEAR(t.particles.rotation[0], 0.5f, 1e-5f);
}

class LookSystemTest : public ParticleSceneTest
{
};

TEST_F(LookSystemTest, RotationThroughTheUpdateTurnsTwoRadiansPerSecond)
{
    ParticleSystem& system = MakeSystem();
    system.emissionModule.rate.SetScalar(0.0f);
    system.rotationModule.SetEnabled(true);
    system.rotationModule.curve.SetScalar(2.0f);
    system.Play();
    system.Emit(3);
    Frame(0.02f);
    ParticleSystemParticles& storage = system.GetParticlesStorage();
    ASSERT_TRUE(storage.HasAngularVelocity());
    const float start = storage.rotation[0];
    Frames(50, 0.02f);
    EXPECT_NEAR(storage.rotation[0] - start, 2.0f, 1e-4f);
    EXPECT_EQ(storage.angularVelocity[0], 2.0f);
}

TEST_F(LookSystemTest, TheRenderModulesMultiplyCopiesAndATintNeverFlickers)
{
    ParticleSystem& system = MakeSystem();
    system.emissionModule.rate.SetScalar(0.0f);
    system.colorModule.SetEnabled(true);
    system.colorModule.gradient.minColor = ColorRGBA32{0, 0, 0, 0};
    system.colorModule.gradient.maxColor = ColorRGBA32{255, 255, 255, 255};
    system.colorModule.gradient.minMaxState = GradientModeTwoColors;
    system.sizeModule.SetEnabled(true);
    system.sizeModule.curve.SetScalar(0.5f);
    system.sizeBySpeedModule.SetEnabled(true);
    system.sizeBySpeedModule.curve.SetScalar(0.5f);
    system.colorBySpeedModule.SetEnabled(true);
    system.colorBySpeedModule.gradient.maxColor = ColorRGBA32{255, 127, 255, 255};
    system.Play();
    system.Emit(16);
    ParticleSystemParticles& storage = system.GetParticlesStorage();
    const size_t n = storage.GetCount();
    std::vector<ColorRGBA32> first;
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(0.02f);
        std::vector<ColorRGBA32> colors(n);
        std::vector<float> sizes(n);
        DynamicArray<float> frames;
        system.RunRenderModules(storage, colors.data(), sizes.data(), frames, 0, n);
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(storage.size[i], 1.0f);
            EXPECT_EQ(sizes[i], 0.25f);
            EXPECT_EQ(colors[i].g, (colors[i].r * 128) >> 8);  // both colour modules multiplied
        }
        if (frame == 0)
            first = colors;
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(PackColor(colors[i]), PackColor(first[i])) << "frame " << frame << " particle " << i;
    }
    EXPECT_NE(PackColor(first[0]), PackColor(first[1]));
}

// ---- stored layouts

StoredBytes& Base(StoredBytes& b, bool enabled) { return b.Add(uint8_t(enabled ? 1 : 0)).Align(); }

StoredBytes& Gradient(StoredBytes& b, uint32_t minColor, uint32_t maxColor, int16_t state)
{
    return b.AddDefaultGradient().AddDefaultGradient().Add(minColor).Add(maxColor).Add(state).Align();
}

// Reads golden into a fresh module, writes it back equal, and hands the read module to check.
template<class Module, class Check>
void ExpectStoredForm(const StoredBytes& golden, Check check)
{
    Module module;
    EXPECT_EQ(ReadValue(module, golden.bytes), golden.bytes.size()) << Module::GetTypeString();
    check(module);
    EXPECT_EQ(WriteValue(module), golden.bytes) << Module::GetTypeString();
}

TEST(OverLifetimeModules, StoredLayoutsReadAndWriteBackEqual)
{
    StoredBytes b;
    Base(b, true).AddDefaultMinMaxCurve(2.0f).AddDefaultMinMaxCurve(3.0f).AddDefaultMinMaxCurve(4.0f).Add(uint8_t(1)).Align();
    ExpectStoredForm<VelocityModule>(b, [](VelocityModule& m) {
        EXPECT_TRUE(m.GetEnabled());
        EXPECT_EQ(m.z.GetScalar(), 4.0f);
        EXPECT_TRUE(m.inWorldSpace);
    });

    b = StoredBytes();
    Base(b, true).AddDefaultMinMaxCurve(2.0f).AddDefaultMinMaxCurve(3.0f).AddDefaultMinMaxCurve(4.0f, 3);
    b.Add(uint8_t(0)).Add(uint8_t(1)).Align();
    ExpectStoredForm<ForceModule>(b, [](ForceModule& m) {
        EXPECT_EQ(m.z.GetMode(), CurveModeTwoConstants);
        EXPECT_FALSE(m.inWorldSpace);
        EXPECT_TRUE(m.randomizePerFrame);
    });

    b = StoredBytes();
    Base(b, true).Add(0.25f);
    ExpectStoredForm<ExternalForcesModule>(b, [](ExternalForcesModule& m) { EXPECT_EQ(m.multiplier, 0.25f); });

    b = StoredBytes();
    Base(b, false).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(2.0f).AddDefaultMinMaxCurve(3.0f).AddDefaultMinMaxCurve(9.0f);
    b.Add(uint8_t(1)).Add(uint8_t(1)).Align().Add(0.5f);
    ExpectStoredForm<ClampVelocityModule>(b, [](ClampVelocityModule& m) {
        EXPECT_EQ(m.magnitude.GetScalar(), 9.0f);
        EXPECT_TRUE(m.separateAxis && m.inWorldSpace);
        EXPECT_EQ(m.dampen, 0.5f);
    });

    b = StoredBytes();
    Base(b, true).AddDefaultMinMaxCurve(0.5f);
    ExpectStoredForm<SizeModule>(b, [](SizeModule& m) { EXPECT_EQ(m.curve.GetScalar(), 0.5f); });
    ExpectStoredForm<RotationModule>(b, [](RotationModule& m) { EXPECT_EQ(m.curve.GetScalar(), 0.5f); });

    b = StoredBytes();
    Gradient(Base(b, true), 0x01020304u, 0xFF8040FFu, 2);
    ExpectStoredForm<ColorModule>(b, [](ColorModule& m) {
        EXPECT_EQ(m.gradient.minMaxState, GradientModeTwoColors);
        EXPECT_EQ(m.gradient.maxColor.g, 0x40);
    });
    b = StoredBytes();
    Gradient(Base(b, true), 0x01020304u, 0xFF8040FFu, 0).Add(1.0f).Add(6.0f);
    ExpectStoredForm<ColorBySpeedModule>(b, [](ColorBySpeedModule& m) { EXPECT_EQ(m.range.y, 6.0f); });

    b = StoredBytes();
    Base(b, true).AddDefaultMinMaxCurve(0.5f).Add(2.0f).Add(7.0f);
    ExpectStoredForm<SizeBySpeedModule>(b, [](SizeBySpeedModule& m) { EXPECT_EQ(m.range.x, 2.0f); });
    ExpectStoredForm<RotationBySpeedModule>(b, [](RotationBySpeedModule& m) { EXPECT_EQ(m.range.y, 7.0f); });
}
} // namespace LookModuleTests
