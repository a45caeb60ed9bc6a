// The system settings every module reads, their stored form, the space conversion of modules
// whose values may be given in the other simulation space, and the modules' defaults.

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ParticlesTestSupport;

namespace
{
struct ReadOnlyRow
{
    const char* name;
    float length, delay, speed;
    float expectedLength, expectedDelay, expectedSpeed;
};

std::ostream& operator<<(std::ostream& out, const ReadOnlyRow& row) { return out << row.name; }

class ReadOnlyStateConsistency : public ::testing::TestWithParam<ReadOnlyRow>
{
};

TEST_P(ReadOnlyStateConsistency, ClampsTheSettings)
{
    const ReadOnlyRow& row = GetParam();
    ParticleSystemReadOnlyState state;
    state.lengthInSec = row.length;
    state.startDelay = row.delay;
    state.speed = row.speed;
    state.CheckConsistency();
    EXPECT_EQ(state.lengthInSec, row.expectedLength);
    EXPECT_EQ(state.startDelay, row.expectedDelay);
    EXPECT_EQ(state.speed, row.expectedSpeed);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadOnlyStateConsistency,
                         ::testing::Values(ReadOnlyRow{"Low", 0.0f, -1.0f, -2.0f, 0.1f, 0.0f, 0.0f},
                                           ReadOnlyRow{"High", 1e9f, 3.0f, 4.0f, 100000.0f, 3.0f, 4.0f},
                                           ReadOnlyRow{"NaNLength", std::numeric_limits<float>::quiet_NaN(), 0.0f,
                                                       1.0f, 0.1f, 0.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<ReadOnlyRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(ParticleSystemReadOnlyState, DefaultsAndStoredForm)
{
    ParticleSystemReadOnlyState state;
    StoredBytes stored;
    stored.Add(5.0f).Add(0.0f).Add(1.0f).Add(uint32_t(0));
    stored.Add(uint8_t(1)).Add(uint8_t(0)).Add(uint8_t(1)).Add(uint8_t(1)).Align();
    EXPECT_EQ(WriteValue(state), stored.bytes);
    stored.bytes[12] = 9;  // "randomSeed"
    ParticleSystemReadOnlyState read;
    ReadValue(read, stored.bytes);
    EXPECT_EQ(read.randomSeed, 9u);
    EXPECT_EQ(ChildNames(TreeOf(state)), (std::vector<std::string>{"lengthInSec", "startDelay", "speed", "randomSeed",
                                                                    "looping", "prewarm", "playOnAwake",
                                                                    "moveWithTransform"}));
}

namespace
{
struct SpaceRow
{
    const char* name;
    bool systemInWorld, moduleInWorld;
    bool converts;
    float expectedX;  // the x of (1, 0, 0) carried through the matrix
};

std::ostream& operator<<(std::ostream& out, const SpaceRow& row) { return out << row.name; }

class ModuleSpace : public ::testing::TestWithParam<SpaceRow>
{
};

// localToWorld: moved by (10, 0, 0) and turned 90° about z, so local +x is world +y.
TEST_P(ModuleSpace, ConvertsOnlyBetweenDifferentSpaces)
{
    const SpaceRow& row = GetParam();
    Matrix4x4f localToWorld;
    const float h = std::sqrt(0.5f);
    localToWorld.SetTR(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, h, h));
    Matrix4x4f forward, backward, single;
    EXPECT_EQ(GetModuleSpaceMatrix(single, row.systemInWorld, row.moduleInWorld, localToWorld), row.converts);
    EXPECT_EQ(GetModuleSpaceMatrices(forward, backward, row.systemInWorld, row.moduleInWorld, localToWorld), row.converts);
    const Vector3f p = forward.MultiplyPoint3(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(p.x, row.expectedX, 1e-5f);
    EXPECT_NEAR(single.MultiplyPoint3(Vector3f(1.0f, 0.0f, 0.0f)).x, row.expectedX, 1e-5f);
    const Vector3f back = backward.MultiplyPoint3(p);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Spaces, ModuleSpace,
                         ::testing::Values(SpaceRow{"BothLocal", false, false, false, 1.0f},
                                           SpaceRow{"BothWorld", true, true, false, 1.0f},
                                           // Module values in local space, system in world space.
                                           SpaceRow{"LocalModuleInWorldSystem", true, false, true, 10.0f},
                                           // World (1, 0, 0) lies 9 units from the emitter, along its local +y.
                                           SpaceRow{"WorldModuleInLocalSystem", false, true, true, 0.0f}),
                         [](const ::testing::TestParamInfo<SpaceRow>& info) { return std::string(info.param.name); });
} // namespace

TEST(ParticleModules, Defaults)
{
    InitialModule initial;
    EXPECT_TRUE(initial.GetEnabled());
    EXPECT_EQ(initial.maxNumParticles, 1000);
    EXPECT_EQ(initial.gravityModifier, 0.0f);
    EXPECT_EQ(initial.startLifetime.GetScalar(), 1.0f);
    EXPECT_EQ(initial.startColor.maxColor.a, 255);
    const ParticleRandom zero(0);
    EXPECT_EQ(std::memcmp(&initial.GetRandom(), &zero, sizeof(zero)), 0);

    EmissionModule emission;
    EXPECT_TRUE(emission.GetEnabled());
    EXPECT_EQ(emission.type, EmissionTypeTime);
    EXPECT_EQ(emission.rate.GetScalar(), 1.0f);
    EXPECT_EQ(emission.burstParticleCount[3], 30);
    EXPECT_EQ(emission.GetBurstCount(), 0);

    ShapeModule shape;
    EXPECT_TRUE(shape.GetEnabled());
    EXPECT_EQ(shape.type, kShapeConeBase);
    EXPECT_EQ(shape.radius, 1.0f);
    EXPECT_EQ(shape.angle, 25.0f);
    EXPECT_EQ(shape.length, 5.0f);
    EXPECT_EQ(shape.boxY, 1.0f);
    EXPECT_EQ(shape.placementMode, kPlacementVertex);
    EXPECT_FALSE(shape.randomDirection);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_EQ(std::memcmp(&shape.GetRandom(), &zero, sizeof(zero)), 0);
}
