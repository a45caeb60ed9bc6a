// The over-life block kernels: the SSE2 bodies against their scalar twins and the per-particle
// definitions (ages of lived, unborn-life, NaN and infinite lifetimes; both sides of a polynomial's
// split, for runs that do not fill a vector), and the colour and size modules' block paths against
// the per-particle evaluation of their curves.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleCurvePaths.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleOverLifeKernels.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace OverLifeKernelTests
{
const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

struct Kernels
{
    const char* name;
    const ParticleOverLifeKernels* table;
};

class OverLifeKernels : public ::testing::TestWithParam<Kernels>
{
};

TEST_P(OverLifeKernels, AgesMatchTheDefinitionForEveryKindOfLife)
{
    // (lifetime left, start lifetime) rows: mid-life, birth, death, past death, no life, a
    // negative life, NaN on either side, an infinite start.
    const float rows[][2] = {{3, 4}, {4, 4}, {0, 4}, {-1, 4}, {5, 4}, {1, 0}, {1, -2}, {kNaN, 4},
                             {1, kNaN}, {1, kInf}, {0.5f, 1e-30f}, {2, 3}, {0.25f, 1}};
    const size_t rowCount = sizeof rows / sizeof rows[0];
    for (size_t count : {size_t(1), size_t(3), size_t(4), rowCount})
    {
        std::vector<float> life, start, out(count + 1, -7.0f);
        for (size_t i = 0; i < count; ++i)
        {
            life.push_back(rows[i][0]);
            start.push_back(rows[i][1]);
        }
        GetParam().table->normalizedAges(life.data(), start.data(), count, out.data());
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE(SameBits(out[i], NormalizedAge(life.data(), start.data(), i)))
                << GetParam().name << " row " << i << ": " << out[i];
        EXPECT_EQ(out[count], -7.0f) << "wrote past the run";
    }
}

TEST_P(OverLifeKernels, TwoSegmentsMatchEvaluateOnBothSidesOfTheSplit)
{
    TwoSegmentPolynomial p;
    p.segment[0] = CubicPolynomial{1.5f, -2.0f, 0.25f, 1.0f};
    p.segment[1] = CubicPolynomial{-0.5f, 3.0f, -1.0f, 0.2f};
    p.splitTime = 0.4f;
    const float times[] = {0.0f, 0.1f, 0.39999f, 0.4f, 0.40001f, 0.7f, 1.0f, -0.5f, 1.5f, kNaN, 0.9f};
    const size_t n = sizeof times / sizeof times[0];
    std::vector<float> out(n + 1, -7.0f);
    GetParam().table->twoSegment(p, times, n, out.data());
    for (size_t i = 0; i < n; ++i)
        EXPECT_TRUE(SameBits(out[i], p.Evaluate(times[i]))) << GetParam().name << " t " << times[i];
    EXPECT_EQ(out[n], -7.0f);
}

INSTANTIATE_TEST_SUITE_P(Bodies, OverLifeKernels,
                         ::testing::Values(Kernels{"scalar", &kParticleOverLifeScalar}, Kernels{"sse2", &kParticleOverLifeSSE2}),
                         [](const ::testing::TestParamInfo<Kernels>& info) { return std::string(info.param.name); });

// Many particles at spread ages (runs longer than a block, a start that is not a block's), some
// born without a life: the modules' block paths against their curves evaluated per particle.
struct SpreadStorage
{
    explicit SpreadStorage(size_t n)
    {
        particles.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            particles.startLifetime[i] = i % 97 == 5 ? 0.0f : 3.0f;
            particles.lifetime[i] = 3.0f * float((i * 7919) % n) / float(n);
            particles.randomSeed[i] = uint32_t(i * 2654435761u + 1);
            particles.velocity[i] = particles.stepVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.color[i] = ColorRGBA32{200, 150, 100, 250};
            particles.size[i] = 1.0f + float(i % 5);
        }
    }
    ParticleSystemParticles particles;
};

TEST(OverLifeBlocks, SizeCurvesMatchTheirPerParticleValue)
{
    SpreadStorage s(1000);
    for (bool random : {false, true})
    {
        SizeModule module;
        AssignKeys(module.curve.GetMaxCurve(), {CurveKey(0.0f, 1.0f), CurveKey(0.5f, -0.25f), CurveKey(1.0f, 2.0f)});
        AssignKeys(module.curve.GetMinCurve(), {CurveKey(0.0f, 0.5f), CurveKey(1.0f, 3.0f, 1.0f)});
        module.curve.SetScalar(1.5f);
        module.curve.SetMode(random ? CurveModeTwoCurves : CurveModeCurve);
        ASSERT_TRUE(module.curve.CachesValid());
        std::vector<float> sizes(s.particles.size.begin(), s.particles.size.end());
        const size_t from = 3, to = 997;
        module.Update(s.particles, sizes.data(), from, to);
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            float expected = s.particles.size[i];
            if (i >= from && i < to)
            {
                const float r = random ? ParticleRandomValue(s.particles.randomSeed[i], kParticleRandomSize) : 1.0f;
                expected *= std::max(module.curve.Evaluate(NormalizedAge(s.particles, i), r), 0.0f);
            }
            EXPECT_NEAR(sizes[i], expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << i << (random ? " random" : "");
        }
    }
}

TEST(OverLifeBlocks, GradientColoursMatchTheFastGradientPerParticle)
{
    SpreadStorage s(700);
    ColorModule module;
    GradientNEW gradient;
    const GradientColorKey colors[3] = {{ColorRGBA(1.0f, 0.0f, 0.2f, 1.0f), 0.0f},
                                        {ColorRGBA(0.1f, 0.9f, 0.4f, 1.0f), 0.35f},
                                        {ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {0.1f, 1.0f}};
    gradient.SetKeys(colors, 3, alphas, 2);
    module.gradient.maxGradient = gradient;
    module.gradient.minMaxState = GradientModeGradient;
    FastGradient fast;
    gradient.BuildFastGradient(fast);
    std::vector<ColorRGBA32> out(s.particles.color.begin(), s.particles.color.end());
    module.Update(s.particles, out.data(), 1, 699);
    for (size_t i = 0; i < out.size(); ++i)
    {
        ColorRGBA32 c = s.particles.color[i];
        if (i >= 1 && i < 699)
        {
            const uint32_t m = fast.EvaluatePacked(NormalizedAge(s.particles, i));
            c.r = uint8_t(((m & 0xFFu) + 1) * c.r >> 8);
            c.g = uint8_t((((m >> 8) & 0xFFu) + 1) * c.g >> 8);
            c.b = uint8_t((((m >> 16) & 0xFFu) + 1) * c.b >> 8);
            c.a = uint8_t(((m >> 24) + 1) * c.a >> 8);
        }
        EXPECT_TRUE(out[i].r == c.r && out[i].g == c.g && out[i].b == c.b && out[i].a == c.a) << i;
    }
}
} // namespace OverLifeKernelTests
