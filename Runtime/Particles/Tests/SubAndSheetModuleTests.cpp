// The sub-emitter module's lists and its birth window, and the texture-sheet module's frames and
// consistency check.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <cmath>

using namespace ParticlesTestSupport;

namespace
{
class SubModuleTest : public ParticleSceneTest
{
};
} // namespace

TEST_F(SubModuleTest, ListsSkipEmptyAndDestroyedReferences)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& a = MakeSystem("A");
    ParticleSystem& b = MakeSystem("B");
    ParticleSystem& c = MakeSystem("C");
    SubModule& sub = parent.subModule;
    sub.references[1] = PPtr<ParticleSystem>(&a);
    ParticleSystem* out[SubModule::kMaxSubEmitters];
    EXPECT_EQ(sub.GetBirthEmitters(out), 1);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterBirth), 1);
    EXPECT_EQ(sub.CountSubEmitters(kSubEmitterDeath), 0);
    EXPECT_EQ(sub.CountSubEmitters(3), 0);
    EXPECT_EQ(sub.CountSubEmitters(-1), 0);

    sub.references[2] = PPtr<ParticleSystem>(&b);
    sub.references[5] = PPtr<ParticleSystem>(&c);
    ASSERT_EQ(sub.GetSubEmitters(out), 3);
    EXPECT_EQ(out[1], &b);
    DestroySystem(b);
    ASSERT_EQ(sub.GetSubEmitters(out), 2);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &c);
    EXPECT_EQ(sub.GetCollisionEmitters(out), 0);
}

TEST_F(SubModuleTest, BirthEmissionRespectsTheDelayAndTheWindow)
{
    ParticleSystem& parent = MakeSystem("Parent");
    ParticleSystem& child = MakeSystem("Child");
    child.readOnlyState.startDelay = 0.5f;
    child.readOnlyState.looping = false;
    child.readOnlyState.lengthInSec = 1.0f;
    child.emissionModule.rate.SetScalar(1000.0f);
    parent.subModule.SetEnabled(true);
    parent.subModule.references[0] = PPtr<ParticleSystem>(&child);
    parent.emissionModule.rate.SetScalar(0.0f);
    parent.Play();
    Frame(0.02f);  // marks the child as a sub-emitter
    // Snapshots driven by hand on the main thread, as an immediate update does: the requests go
    // to the child's staging storage at once.
    parent.state.updatingOnJob = false;
    struct Case
    {
        float age;
        bool emits;
    };
    // Age less the delay must lie in [0, 1), the non-looping sub-emitter's cycle.
    const Case cases[] = {{0.4f, false}, {0.7f, true}, {1.49f, true}, {1.52f, false}};
    for (const Case& c : cases)
    {
        ParticleSystemParticles& storage = parent.GetParticlesStorage();
        storage.Resize(0);
        ParticleSystemParticle record = {};
        record.startLifetime = 5.0f;
        record.lifetime = 5.0f - c.age - 0.02f;  // age c.age at the start of a 0.02 s step
        storage.AddParticle(record);
        storage.SetSubEmitCounterCount(1);
        parent.FreeSubEmitterData();
        parent.TakeSubEmitterSnapshots();
        child.GetStagingParticles().Resize(0);
        parent.subModule.Update(parent, storage, 0, 1, 0.02f);
        const size_t emitted = child.GetStagingParticles().GetCount();
        if (c.emits)
            EXPECT_GT(emitted, 0u) << c.age;
        else
            EXPECT_EQ(emitted, 0u) << c.age;
        parent.FreeSubEmitterData();
    }
    // Play does not start a sub-emitter: its own emission stays off.
    child.Play();
    EXPECT_TRUE(child.state.emissionStopped);
}

struct SheetCase
{
    const char* name;
    int tilesX, tilesY, type, row;
    float cycles;
    bool randomRow;
    // frameOverTime: constant, or rising linearly from 0 to 1 when negative
    float frame;
    float age;  // normalised
    float expected;
};

class UVModuleTable : public ::testing::TestWithParam<SheetCase>
{
};

TEST_P(UVModuleTable, WritesTheSheetPosition)
{
    const SheetCase c = GetParam();
    UVModule module;
    module.SetEnabled(true);
    module.tilesX = c.tilesX;
    module.tilesY = c.tilesY;
    module.animationType = c.type;
    module.rowIndex = c.row;
    module.cycles = c.cycles;
    module.randomRow = c.randomRow;
    if (c.frame >= 0.0f)
        module.frameOverTime.SetScalar(c.frame);
    else
    {
        Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        keys[0].outSlope = keys[1].inSlope = 1.0f;
        module.frameOverTime.GetMaxCurve().Assign(keys, 2, kCurveWrapClamp, kCurveWrapClamp);
        module.frameOverTime.SetMode(CurveModeCurve);
    }
    ParticleSystemParticles particles;
    ParticleSystemParticle record = {};
    record.startLifetime = 4.0f;
    record.lifetime = 4.0f * (1.0f - c.age);
    record.randomSeed = 12345u;
    particles.AddParticle(record);
    float frame = -1.0f;
    module.Update(particles, &frame, 0, 1);
    EXPECT_NEAR(frame, c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, UVModuleTable,
    ::testing::Values(SheetCase{"WholeConstant", 4, 2, AnimationTypeWholeSheet, 0, 1.0f, false, 0.3f, 0.5f, 0.3f},
                      SheetCase{"WholeRisingHalfLife", 4, 2, AnimationTypeWholeSheet, 0, 2.0f, false, -1.0f, 0.5f, 0.0f},
                      SheetCase{"WholeRisingQuarter", 4, 2, AnimationTypeWholeSheet, 0, 2.0f, false, -1.0f, 0.25f, 0.5f},
                      SheetCase{"SingleRowOne", 4, 2, AnimationTypeSingleRow, 1, 1.0f, false, 0.5f, 0.3f, 0.75f}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

TEST(UVModule, ARandomRowStaysForLifeAndAValueOfOneIsTheLastRow)
{
    UVModule module;
    module.tilesX = 4;
    module.tilesY = 3;
    module.animationType = AnimationTypeSingleRow;
    module.randomRow = true;
    module.frameOverTime.SetScalar(0.0f);
    // A seed whose row value is exactly 1: its output has all 23 low bits set.
    uint32_t seed = 0;
    for (uint32_t s = 1; s < 50000000u; ++s)
        if ((ParticleRandomOutput(s, kParticleRandomSheetRow) & 0x7FFFFFu) == 0x7FFFFFu)
        {
            seed = s;
            break;
        }
    ASSERT_NE(seed, 0u);
    ASSERT_EQ(ParticleRandomValue(seed, kParticleRandomSheetRow), 1.0f);
    ParticleSystemParticles particles;
    ParticleSystemParticle record = {};
    record.startLifetime = 2.0f;
    record.randomSeed = seed;
    for (float lifetime : {2.0f, 1.0f, 0.1f})
    {
        record.lifetime = lifetime;
        particles.AddParticle(record);
    }
    float frames[3];
    module.Update(particles, frames, 0, 3);
    for (float frame : frames)
        EXPECT_FLOAT_EQ(frame, 2.0f / 3.0f);  // row 2's start
}

struct SheetConsistencyCase
{
    int tilesX, tilesY, type, row;
    float cycles;
    int wantTilesX, wantType, wantRow;
    float wantCycles;
};

class UVModuleConsistency : public ::testing::TestWithParam<SheetConsistencyCase>
{
};

TEST_P(UVModuleConsistency, BringsSettingsIntoRange)
{
    const SheetConsistencyCase c = GetParam();
    UVModule module;
    module.tilesX = c.tilesX;
    module.tilesY = c.tilesY;
    module.animationType = c.type;
    module.rowIndex = c.row;
    module.cycles = c.cycles;
    module.CheckConsistency();
    EXPECT_EQ(module.tilesX, c.wantTilesX);
    EXPECT_EQ(module.animationType, c.wantType);
    EXPECT_EQ(module.rowIndex, c.wantRow);
    EXPECT_FLOAT_EQ(module.cycles, c.wantCycles);
}

INSTANTIATE_TEST_SUITE_P(Settings, UVModuleConsistency,
                         ::testing::Values(SheetConsistencyCase{1, 1, 0, 0, 2.7f, 1, 0, 0, 2.0f},
                                           SheetConsistencyCase{1, 2, 1, 5, 1.0f, 1, 1, 1, 1.0f},
                                           SheetConsistencyCase{0, 1, 0, 0, 1.0f, 1, 0, 0, 1.0f},
                                           SheetConsistencyCase{1, 1, 3, 0, 0.2f, 1, 1, 0, 1.0f},
                                           SheetConsistencyCase{1, 1, -2, -1, NAN, 1, 0, 0, 1.0f}));

TEST_F(SubModuleTest, UVTilesAreOneByOneWhileTheModuleIsOff)
{
    ParticleSystem& system = MakeSystem();
    system.uvModule.tilesX = 4;
    system.uvModule.tilesY = 2;
    int x = 0, y = 0;
    system.GetUVTiles(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    system.uvModule.SetEnabled(true);
    system.GetUVTiles(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
}
