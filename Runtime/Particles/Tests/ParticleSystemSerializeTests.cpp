// The component's stored layout (the component part, the read-only state's eight fields, then the
// sixteen modules by class name, the collision module's last byte followed directly by the next
// module), the consistency checks after each part, the closed-form conditions, damaged settings,
// and the bounds.

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

using namespace ParticlesTestSupport;

namespace
{
// A standalone system (no game object), deleted at the end of the scope.
class LooseSystem
{
public:
    LooseSystem()
        : m_System(static_cast<ParticleSystem*>(Object::Produce(ClassID::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault)))
    {
        m_System->Reset();
    }
    ~LooseSystem() { DeleteObjectLocked(m_System); }
    ParticleSystem& operator*() const { return *m_System; }
    ParticleSystem* operator->() const { return m_System; }

private:
    ParticleSystem* m_System;
};

StoredBytes& AddModuleBase(StoredBytes& b, bool enabled) { return b.Add(uint8_t(enabled ? 1 : 0)).Align(); }

// A MinMaxGradient: the max and min gradients, the two colours, the state.
StoredBytes& AddMinMaxGradient(StoredBytes& b)
{
    b.AddDefaultGradient().AddDefaultGradient().Add(uint32_t(0xFFFFFFFFu)).Add(uint32_t(0xFF8040FFu));
    return b.Add(int16_t(0)).Align();
}

// The whole component as stored, with recognisable values in every part.
StoredBytes GoldenSystem()
{
    StoredBytes b;
    b.Add(int32_t(0)).Add(int32_t(0));  // m_GameObject: file ID, path ID
    // Read-only state.
    b.Add(7.5f).Add(0.25f).Add(1.5f).Add(uint32_t(42)).Add(uint8_t(0)).Add(uint8_t(1)).Add(uint8_t(0)).Add(uint8_t(1)).Align();
    // InitialModule: enabled, startLifetime, startSpeed, startColor, startSize, startRotation,
    // gravityModifier, inheritVelocity, maxNumParticles.
    AddModuleBase(b, true).AddDefaultMinMaxCurve(3.0f).AddDefaultMinMaxCurve(4.0f);
    AddMinMaxGradient(b).AddDefaultMinMaxCurve(0.5f).AddDefaultMinMaxCurve(0.0f).Add(0.25f).Add(0.0f).Add(int32_t(777));
    // ShapeModule: type, radius, angle, length, box x, y, z, placement, mesh, random direction.
    AddModuleBase(b, true).Add(int32_t(kShapeConeBase)).Add(2.0f).Add(30.0f).Add(5.0f).Add(1.0f).Add(1.0f).Add(1.0f);
    b.Add(int32_t(0)).Add(int32_t(0)).Add(int32_t(0)).Add(uint8_t(0)).Align();
    // EmissionModule: type, rate, four burst counts, four burst times, burst count.
    AddModuleBase(b, true).Add(int32_t(0)).AddDefaultMinMaxCurve(12.0f);
    b.Add(uint16_t(5)).Add(uint16_t(6)).Add(uint16_t(7)).Add(uint16_t(8)).Add(0.5f).Add(1.0f).Add(1.5f).Add(2.0f);
    b.Add(uint8_t(2)).Align();
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f);                                   // SizeModule
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f);                                   // RotationModule
    AddMinMaxGradient(AddModuleBase(b, false));                                            // ColorModule
    AddModuleBase(b, true).AddDefaultMinMaxCurve(0.5f);                                    // UVModule
    b.Add(int32_t(4)).Add(int32_t(2)).Add(int32_t(1)).Add(int32_t(1)).Add(3.0f).Add(uint8_t(0)).Align();
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(1.0f);
    b.Add(uint8_t(0)).Align();                                                             // VelocityModule
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(1.0f);
    b.Add(uint8_t(0)).Add(uint8_t(1)).Align();                                             // ForceModule
    AddModuleBase(b, false).Add(2.0f);                                                     // ExternalForcesModule
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(1.0f).AddDefaultMinMaxCurve(1.0f);
    b.AddDefaultMinMaxCurve(1.0f).Add(uint8_t(1)).Add(uint8_t(0)).Align().Add(0.75f);     // ClampVelocityModule
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f).Add(0.0f).Add(2.0f);               // SizeBySpeedModule
    AddModuleBase(b, false).AddDefaultMinMaxCurve(1.0f).Add(0.0f).Add(3.0f);               // RotationBySpeedModule
    AddMinMaxGradient(AddModuleBase(b, false)).Add(1.0f).Add(4.0f);                        // ColorBySpeedModule
    // CollisionModule: type, six planes, dampen, bounce, energy loss, min kill speed, radius,
    // collidesWith, quality, voxel size, messages; no alignment after the last byte.
    AddModuleBase(b, false).Add(int32_t(kCollisionWorld));
    for (int i = 0; i < 6; ++i)
        b.Add(int32_t(0)).Add(int32_t(0));
    b.Add(0.5f).Add(1.5f).Add(0.25f).Add(0.1f).Add(0.05f).Align().Add(uint32_t(0xF0F0F0F0u)).Add(int32_t(2)).Align();
    b.Add(0.75f).Add(uint8_t(1));
    // SubModule: enabled straight after, then six references.
    b.Add(uint8_t(0)).Align();
    for (int i = 0; i < 6; ++i)
        b.Add(int32_t(0)).Add(int32_t(0));
    return b;
}
} // namespace

TEST(ParticleSystemSerialize, TheStoredLayoutReadsAndWritesBackEqual)
{
    const StoredBytes golden = GoldenSystem();
    LooseSystem system;
    BinaryReadTransfer reader(golden.bytes.data(), golden.bytes.size(), 0);
    system->TransferRead(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetPosition(), golden.bytes.size());
    EXPECT_FLOAT_EQ(system->readOnlyState.lengthInSec, 7.5f);
    EXPECT_EQ(system->readOnlyState.randomSeed, 42u);
    EXPECT_TRUE(system->readOnlyState.prewarm);
    EXPECT_EQ(system->GetMaxParticles(), 777);
    EXPECT_FLOAT_EQ(system->shapeModule.angle, 30.0f);
    EXPECT_EQ(system->emissionModule.burstParticleCount[3], 8);
    EXPECT_EQ(system->uvModule.tilesX, 4);
    EXPECT_TRUE(system->forceModule.randomizePerFrame);
    EXPECT_FLOAT_EQ(system->clampVelocityModule.dampen, 0.75f);
    EXPECT_FLOAT_EQ(system->rotationBySpeedModule.range.y, 3.0f);
    EXPECT_EQ(system->collisionModule.collidesWith, 0xF0F0F0F0u);
    EXPECT_TRUE(system->collisionModule.collisionMessages);
    EXPECT_FALSE(system->subModule.GetEnabled());

    BinaryWriteTransfer writer(0);
    system->TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer(), golden.bytes);
}

TEST(ParticleSystemSerialize, TheTypeTreeNamesEveryModuleByItsClass)
{
    LooseSystem system;
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, nullptr, 0);
    system->TransferTypeTree(transfer);
    const std::vector<std::string> names = ChildNames(tree);
    const std::vector<std::string> tail(names.end() - 24, names.end());
    const std::vector<std::string> expected = {
        "lengthInSec", "startDelay", "speed", "randomSeed", "looping", "prewarm", "playOnAwake", "moveWithTransform",
        "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule", "UVModule",
        "VelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule", "SizeBySpeedModule",
        "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "SubModule"};
    EXPECT_EQ(tail, expected);
    for (const TypeTree& child : tree.children)
        if (child.name.c_str() == std::string("CollisionModule"))
            EXPECT_STREQ(child.type.c_str(), "CollisionModule");
}

TEST(ParticleSystemSerialize, EachPartIsMadeConsistentAfterItsRead)
{
    // Written without checks, read back through them.
    LooseSystem written;
    written->readOnlyState.lengthInSec = 0.0f;
    written->uvModule.cycles = 2.7f;
    written->uvModule.tilesY = 2;
    written->uvModule.rowIndex = 5;
    written->collisionModule.bounce = 9.0f;
    written->collisionModule.particleRadius = 0.0f;
    written->clampVelocityModule.dampen = 1.5f;
    written->sizeBySpeedModule.range = Vector2f(2.0f, 1.0f);
    written->colorBySpeedModule.range = Vector2f(5.0f, 5.0f);
    written->rotationBySpeedModule.range = Vector2f(5.0f, 5.0f);
    written->clampVelocityModule.magnitude.SetScalar(-2.0f);
    written->initialModule.startLifetime.SetScalar(-3.0f);
    BinaryWriteTransfer writer(0);
    written->TransferWrite(writer);
    const std::vector<uint8_t> bytes = writer.GetBuffer();
    LooseSystem system;
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    system->TransferRead(reader);
    EXPECT_FLOAT_EQ(system->readOnlyState.lengthInSec, 0.1f);
    EXPECT_FLOAT_EQ(system->uvModule.cycles, 2.0f);
    EXPECT_EQ(system->uvModule.rowIndex, 1);
    EXPECT_FLOAT_EQ(system->collisionModule.bounce, 2.0f);
    EXPECT_FLOAT_EQ(system->collisionModule.particleRadius, 0.01f);
    EXPECT_FLOAT_EQ(system->clampVelocityModule.dampen, 1.0f);
    EXPECT_FLOAT_EQ(system->sizeBySpeedModule.range.x, 0.999f);
    EXPECT_FLOAT_EQ(system->colorBySpeedModule.range.x, 4.999f);
    EXPECT_FLOAT_EQ(system->rotationBySpeedModule.range.y, 5.001f);
    EXPECT_EQ(system->clampVelocityModule.magnitude.GetScalar(), 0.0f);
    EXPECT_FLOAT_EQ(system->initialModule.startLifetime.GetScalar(), 0.05f);
}

struct ClosedFormCase
{
    const char* name;
    std::function<void(ParticleSystem&)> change;
    bool capable;
};

class ClosedFormCapable : public ::testing::TestWithParam<ClosedFormCase>
{
};

TEST_P(ClosedFormCapable, FollowsTheSettingsAfterARead)
{
    const ClosedFormCase& c = GetParam();
    LooseSystem system;
    c.change(*system);
    BinaryWriteTransfer writer(0);
    system->TransferWrite(writer);
    LooseSystem loaded;
    const std::vector<uint8_t> bytes = writer.GetBuffer();
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    loaded->state.closedFormSpoiled = true;
    loaded->TransferRead(reader);
    EXPECT_EQ(loaded->state.closedFormCapable, c.capable);
    EXPECT_FALSE(loaded->state.closedFormSpoiled);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ClosedFormCapable,
    ::testing::Values(ClosedFormCase{"Plain", [](ParticleSystem&) {}, true},
                      ClosedFormCase{"WorldSpace", [](ParticleSystem& s) { s.SetSimulationSpace(1); }, false},
                      ClosedFormCase{"RandomLifetime", [](ParticleSystem& s) { s.initialModule.startLifetime.SetMode(CurveModeTwoConstants); }, false},
                      ClosedFormCase{"CurveLifetime", [](ParticleSystem& s) { s.initialModule.startLifetime.SetMode(CurveModeCurve); }, true},
                      ClosedFormCase{"Distance", [](ParticleSystem& s) { s.emissionModule.type = EmissionTypeDistance; }, false},
                      ClosedFormCase{"Wind", [](ParticleSystem& s) { s.externalForcesModule.SetEnabled(true); }, false},
                      ClosedFormCase{"SpeedLimit", [](ParticleSystem& s) { s.clampVelocityModule.SetEnabled(true); }, false},
                      ClosedFormCase{"RotationBySpeed", [](ParticleSystem& s) { s.rotationBySpeedModule.SetEnabled(true); }, false},
                      ClosedFormCase{"Collision", [](ParticleSystem& s) { s.collisionModule.SetEnabled(true); }, false},
                      ClosedFormCase{"SubEmitters", [](ParticleSystem& s) { s.subModule.SetEnabled(true); }, false},
                      ClosedFormCase{"Velocity", [](ParticleSystem& s) { s.velocityModule.SetEnabled(true); }, true},
                      ClosedFormCase{"ForcePerFrame",
                                     [](ParticleSystem& s) {
                                         s.forceModule.SetEnabled(true);
                                         s.forceModule.randomizePerFrame = true;
                                     },
                                     false},
                      ClosedFormCase{"SizeAndColour",
                                     [](ParticleSystem& s) {
                                         s.sizeModule.SetEnabled(true);
                                         s.colorModule.SetEnabled(true);
                                         s.uvModule.SetEnabled(true);
                                     },
                                     true}),
    [](const ::testing::TestParamInfo<ClosedFormCase>& info) { return std::string(info.param.name); });

TEST(ParticleSystemSerialize, DamagedSettingsLoadAndUpdateInsideTheirArrays)
{
    // Every float of the stored form NaN, then infinite; module states of 9; counts of 255.
    for (const float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f})
    {
        StoredBytes golden = GoldenSystem();
        std::vector<uint8_t>& bytes = golden.bytes;
        // Floats sit at 4-byte offsets; the curves' key counts, wrap codes and the other integers
        // are left alone so the stream stays readable.
        for (size_t at : {8u, 12u, 16u})
            std::memcpy(bytes.data() + at, &poison, 4);
        LooseSystem system;
        BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
        system->TransferRead(reader);
        system->emissionModule.burstCount = 255;
        system->emissionModule.rate.SetScalar(poison);
        system->initialModule.startSpeed.SetScalar(poison);
        system->uvModule.animationType = 9;
        system->uvModule.CheckConsistency();
        // Curve and gradient states this engine does not know.
        system->initialModule.startLifetime.SetMode(9);
        system->initialModule.startSize.SetMode(9);
        system->emissionModule.rate.SetMode(9);
        system->initialModule.startColor.minMaxState = 9;
        system->state.isPlaying = true;
        system->state.restartPending = false;
        ParticleSystemParticles& storage = system->GetParticlesStorage();
        for (int frame = 0; frame < 5; ++frame)
            system->UpdateSystem(storage, 0.02f, false, false, 0);
        system->Emit(100);
        EXPECT_LE(system->GetParticleCount(), system->GetMaxParticles());
    }
}

namespace
{
class ParticleBoundsTest : public ParticleSceneTest
{
};
} // namespace

TEST_F(ParticleBoundsTest, NoParticleGivesAZeroBox)
{
    ParticleSystem& system = MakeSystem();
    system.UpdateBounds(system.GetParticlesStorage());
    EXPECT_EQ(system.state.boundsMin, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(system.state.boundsMax, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(ParticleBoundsTest, TheClosedFormHoldsTheFarthestTravel)
{
    ParticleSystem& system = MakeSystem();
    system.initialModule.startLifetime.SetScalar(2.0f);
    system.initialModule.startSpeed.GetMinCurve().GetKey(0);
    system.initialModule.startSpeed.SetScalar(3.0f);
    // Two constants 1 and 3: min curve 1/3 of the scalar, max curve 1.
    Keyframe third[2] = {Keyframe(0.0f, 1.0f / 3.0f), Keyframe(1.0f, 1.0f / 3.0f)};
    system.initialModule.startSpeed.GetMinCurve().Assign(third, 2, kCurveWrapClamp, kCurveWrapClamp);
    system.initialModule.startSpeed.SetMode(CurveModeTwoConstants);
    system.initialModule.startSize.SetScalar(1.0f);
    system.Emit(1);
    system.UpdateBounds(system.GetParticlesStorage());
    EXPECT_NEAR(system.state.boundsMax.z, 6.0f + 0.71f, 1e-4f);
    EXPECT_NEAR(system.state.boundsMin.z, -0.71f, 1e-4f);
    EXPECT_NEAR(system.state.boundsMax.x, 0.71f, 1e-4f);
}

namespace
{
// Resident memory of this process, in bytes.
size_t ResidentBytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f)
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// Counts log entries that name the live-particle ceiling while in scope.
class CeilingLogCount
{
public:
    CeilingLogCount()
    {
        s_Count = 0;
        SetScriptLogCallback(&Hear, true);
    }
    ~CeilingLogCount() { SetScriptLogCallback(nullptr, false); }
    int Count() const { return s_Count; }

private:
    static void Hear(const char* message, const char*, LogType)
    {
        if (std::strstr(message, "live particles"))
            ++s_Count;
    }
    static int s_Count;
};
int CeilingLogCount::s_Count = 0;

const size_t kMegabyte = 1024 * 1024;
} // namespace

// A maximum of 2^31 - 1 reads back as set, but emission stops at the live ceiling, logged once.
TEST(ParticleSystemCeiling, AHugeMaximumFromAScriptEmitsAtMostTheCeiling)
{
    const size_t before = ResidentBytes();
    CeilingLogCount log;
    LooseSystem system;
    system->SetMaxParticles(std::numeric_limits<int>::max());
    system->Emit(std::numeric_limits<int>::max());
    system->Emit(std::numeric_limits<int>::max());
    EXPECT_EQ(std::numeric_limits<int>::max(), system->GetMaxParticles());
    EXPECT_EQ(int(ParticleSystem::kLiveParticleCeiling), system->GetParticleCount());
    EXPECT_EQ(1, log.Count());
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), 200 * kMegabyte);
}

// A stored system whose maximum is 2^31 - 1 loads with it and plays within the ceiling.
TEST(ParticleSystemCeiling, AStoredHugeMaximumLoadsAndEmitsWithinTheCeiling)
{
    StoredBytes golden = GoldenSystem();
    std::vector<uint8_t>& bytes = golden.bytes;
    const int32_t stored = 777, huge = std::numeric_limits<int32_t>::max();
    size_t found = 0, at = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        if (std::memcmp(bytes.data() + i, &stored, 4) == 0)
            ++found, at = i;
    ASSERT_EQ(1u, found);
    std::memcpy(bytes.data() + at, &huge, 4);
    const size_t before = ResidentBytes();
    CeilingLogCount log;
    LooseSystem system;
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    system->TransferRead(reader);
    EXPECT_EQ(huge, system->GetMaxParticles());
    system->emissionModule.rate.SetScalar(1e9f);
    system->state.isPlaying = true;
    system->state.restartPending = false;
    ParticleSystemParticles& storage = system->GetParticlesStorage();
    for (int frame = 0; frame < 3; ++frame)
        system->UpdateSystem(storage, 0.02f, false, false, 0);
    system->Emit(huge);
    EXPECT_EQ(int(ParticleSystem::kLiveParticleCeiling), system->GetParticleCount());
    EXPECT_EQ(1, log.Count());
    EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), 200 * kMegabyte);
}
