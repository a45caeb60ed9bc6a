// The modules that move particles: velocity and force over the life (their paths, spaces,
// per-step random draws, closed forms and bounds), the wind zones through a provider of the
// test's own, and the speed limit.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Particles/ParticleCurvePaths.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/WindZoneList.h"
#include "Runtime/Particles/Tests/ParticleModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace ParticlesTestSupport;

// Named, so that the helpers of the other test files in the same batch stay apart.
namespace MotionModuleTests
{

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Quaternionf QuarterTurnAboutY()
{
    const float h = std::sqrt(0.5f);
    return Quaternionf(0.0f, h, 0.0f, h);
}

struct MotionCase
{
    const char* name;
    bool worldSpaceSystem;
    std::function<void(VelocityModule&, ForceModule&)> setup;
    int steps;
    float dt;
    // Checks particle i after the steps.
    std::function<void(ModuleStorage&, VelocityModule&, size_t)> check;
};

std::ostream& operator<<(std::ostream& out, const MotionCase& c) { return out << c.name; }

class VelocityAndForce : public ::testing::TestWithParam<MotionCase>
{
};

TEST_P(VelocityAndForce, MoveTheParticles)
{
    const MotionCase& c = GetParam();
    ModuleStorage s(64);
    if (c.worldSpaceSystem)
    {
        s.readOnly.moveWithTransform = false;
        s.state.localToWorld.SetTR(Vector3f(4.0f, 5.0f, 6.0f), QuarterTurnAboutY());
    }
    VelocityModule velocity;
    ForceModule force;
    c.setup(velocity, force);
    for (int step = 0; step < c.steps; ++step)
    {
        s.BeginStep(c.dt);
        if (velocity.GetEnabled())
            velocity.Update(s.particles, 0, s.Count(), s.readOnly, s.state);
        if (force.GetEnabled())
            force.Update(s.particles, 0, s.Count(), c.dt, s.readOnly, s.state);
    }
    for (size_t i = 0; i < s.Count(); ++i)
        c.check(s, velocity, i);
}

void VelocityX2(VelocityModule& v, ForceModule&)
{
    v.SetEnabled(true);
    v.x.SetScalar(2.0f);
    v.y.SetScalar(0.0f);
    v.z.SetScalar(0.0f);
}

void ExpectVector(const Vector3f& v, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VelocityAndForce,
    ::testing::Values(
        // Two steps: the step velocity is rebuilt each step, never accumulated.
        MotionCase{"VelocityForOneStepOnly", false, VelocityX2, 2, 0.02f,
                   [](ModuleStorage& s, VelocityModule&, size_t i) {
                       ExpectVector(s.particles.stepVelocity[i], Vector3f(2.0f, 0.0f, 0.0f), 0.0f);
                       ExpectVector(s.particles.velocity[i], Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
                   }},
        // Local values in a world-space system turn with the emitter: local x is world -z.
        MotionCase{"LocalVelocityInAWorldSpaceSystem", true, VelocityX2, 1, 0.02f,
                   [](ModuleStorage& s, VelocityModule&, size_t i) {
                       ExpectVector(s.particles.stepVelocity[i], Vector3f(0.0f, 0.0f, -2.0f), 1e-6f);
                   }},
        MotionCase{"ConstantForceOverOneSecond", false,
                   [](VelocityModule&, ForceModule& f) {
                       f.SetEnabled(true);
                       f.x.SetScalar(0.0f);
                       f.y.SetScalar(-9.81f);
                       f.z.SetScalar(0.0f);
                   },
                   10, 0.1f,
                   [](ModuleStorage& s, VelocityModule&, size_t i) {
                       ExpectVector(s.particles.velocity[i], Vector3f(0.0f, -9.81f, 0.0f), 1e-5f);
                   }},
        // x random between two curves, y a plain curve, every cache valid: the mix reads the
        // max polynomial of x alone, whatever the particle's random value.
        MotionCase{"MixedRandomCurvesReadTheMaxSide", false,
                   [](VelocityModule& v, ForceModule&) {
                       v.SetEnabled(true);
                       AssignKeys(v.x.GetMinCurve(), {CurveKey(0.0f, -5.0f), CurveKey(1.0f, -5.0f)});
                       AssignKeys(v.x.GetMaxCurve(), {CurveKey(0.0f, 0.0f, 3.0f), CurveKey(1.0f, 3.0f, 3.0f)});
                       v.x.SetMode(CurveModeTwoCurves);
                       SetCurve(v.y, {CurveKey(0.0f, 1.0f), CurveKey(1.0f, 1.0f)});
                       v.z.SetScalar(0.0f);
                       ASSERT_TRUE(v.x.CachesValid() && v.y.CachesValid() && v.z.CachesValid());
                   },
                   1, 0.02f,
                   [](ModuleStorage& s, VelocityModule&, size_t i) {
                       ExpectVector(s.particles.stepVelocity[i], Vector3f(0.75f, 1.0f, 0.0f), 1e-5f);
                   }},
        // Five keys do not fit the caches: every axis reads maxCurve(age) × scalar, a scalar
        // axis too (its flat max curve of 1 × 3).
        MotionCase{"ACurveOutsideTheCachesReadsTheCurve", false,
                   [](VelocityModule& v, ForceModule&) {
                       v.SetEnabled(true);
                       SetCurve(v.x, {CurveKey(0.0f, 0.0f), CurveKey(0.1f, 4.0f), CurveKey(0.3f, -1.0f), CurveKey(0.6f, 2.0f), CurveKey(1.0f, 1.0f)}, 2.0f);
                       v.y.SetScalar(3.0f);
                       v.z.SetScalar(0.0f);
                       ASSERT_FALSE(v.x.CachesValid());
                   },
                   1, 0.02f,
                   [](ModuleStorage& s, VelocityModule& v, size_t i) {
                       const float a = NormalizedAge(s.particles, i);
                       EXPECT_NEAR(s.particles.stepVelocity[i].x, v.x.GetMaxCurve().Evaluate(a) * 2.0f, 1e-6f);
                       EXPECT_NEAR(s.particles.stepVelocity[i].y, 3.0f, 1e-6f);
                   }}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });
} // namespace

TEST(ForceModule, RandomizePerFrameDrawsAFreshAccelerationEachStep)
{
    for (const bool perFrame : {true, false})
    {
        ModuleStorage s(1000);
        ForceModule force;
        force.SetEnabled(true);
        // All three random: the per-particle path blends each one by its own value.
        SetTwoConstants(force.x, -1.0f, 1.0f);
        SetTwoConstants(force.y, 0.0f, 0.0f);
        SetTwoConstants(force.z, 0.0f, 0.0f);
        force.randomizePerFrame = perFrame;
        std::vector<float> first(s.Count());
        double sum = 0.0;
        float lo = 1.0f, hi = -1.0f;
        int changed = 0;
        for (int step = 0; step < 100; ++step)
        {
            std::vector<float> before(s.Count());
            for (size_t i = 0; i < s.Count(); ++i)
                before[i] = s.particles.velocity[i].x;
            force.Update(s.particles, 0, s.Count(), 1.0f, s.readOnly, s.state);
            for (size_t i = 0; i < s.Count(); ++i)
            {
                const float a = s.particles.velocity[i].x - before[i];
                if (step == 0)
                    first[i] = a;
                changed += std::fabs(a - first[i]) > 1e-3f ? 1 : 0;
                sum += a;
                lo = std::min(lo, a);
                hi = std::max(hi, a);
            }
        }
        if (perFrame)
        {
            EXPECT_LT(lo, -0.99f);
            EXPECT_GT(hi, 0.99f);
            EXPECT_NEAR(sum / (1000.0 * 100.0), 0.0, 0.05);
            EXPECT_GT(changed, 90000);
        }
        else
        {
            EXPECT_EQ(changed, 0);  // one value per particle for its life
            EXPECT_LT(lo, -0.9f);   // but different particles differ
            EXPECT_GT(hi, 0.9f);
        }
    }
}

namespace
{
class MotionSystemTest : public ParticleSceneTest
{
};
} // namespace

TEST_F(MotionSystemTest, AWorldSpaceSystemTurnsLocalVelocityByTheEmitterRotationOnly)
{
    ParticleSystem& system = MakeSystem();
    Transform& transform = *system.GetGameObject().QueryComponent<Transform>();
    transform.SetLocalRotation(QuarterTurnAboutY());
    transform.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    system.SetSimulationSpace(1);
    system.emissionModule.rate.SetScalar(0.0f);
    VelocityX2(system.velocityModule, system.forceModule);
    system.Play();
    system.Emit(5);
    Frame(0.02f);
    ParticleSystemParticles& storage = system.GetParticlesStorage();
    ASSERT_EQ(storage.GetCount(), 5u);
    for (size_t i = 0; i < storage.GetCount(); ++i)
        ExpectVector(storage.stepVelocity[i], Vector3f(0.0f, 0.0f, -2.0f), 1e-5f);
}

namespace
{
// A local-space system with a velocity curve in x (0 to 2, linear), a constant force of -9.81 in
// y and a rotation of 1 rad/s, lifetime 5; ten particles at each of 0, 0.5, 1 and 1.5 s (bursts
// start at the end of a step, so the stepped particles' ages are whole steps like the closed
// form's).
void MotionCurves(ParticleSystem& system)
{
    system.initialModule.startLifetime.SetScalar(5.0f);
    system.emissionModule.rate.SetScalar(0.0f);
    system.emissionModule.burstCount = 4;
    for (int b = 0; b < 4; ++b)
    {
        system.emissionModule.burstTime[b] = 0.5f * float(b);
        system.emissionModule.burstParticleCount[b] = 10;
    }
    system.velocityModule.SetEnabled(true);
    SetCurve(system.velocityModule.x, {CurveKey(0.0f, 0.0f, 2.0f), CurveKey(1.0f, 2.0f, 2.0f)});
    system.velocityModule.y.SetScalar(0.0f);
    system.velocityModule.z.SetScalar(0.0f);
    system.forceModule.SetEnabled(true);
    system.forceModule.x.SetScalar(0.0f);
    system.forceModule.y.SetScalar(-9.81f);
    system.forceModule.z.SetScalar(0.0f);
    system.rotationModule.SetEnabled(true);
    system.rotationModule.curve.SetScalar(1.0f);
}
} // namespace

TEST_F(MotionSystemTest, TheClosedFormMatchesTheSteppedRun)
{
    Clock().fixed = 1.0f / 600.0f;
    ParticleSystem& stepped = MakeSystem("Stepped");
    ParticleSystem& closed = MakeSystem("Closed");
    MotionCurves(stepped);
    MotionCurves(closed);
    ASSERT_TRUE(closed.ComputeClosedFormCapable());
    stepped.state.isPlaying = closed.state.isPlaying = true;
    stepped.state.restartPending = closed.state.restartPending = false;
    stepped.RunImmediateUpdate(2.0f, true, false);
    closed.RunImmediateUpdate(2.0f, true, true);
    const ParticleSystemParticles& a = stepped.GetParticlesStorage();
    const ParticleSystemParticles& b = closed.GetParticlesStorage();
    ASSERT_EQ(a.GetCount(), 40u);
    ASSERT_EQ(a.GetCount(), b.GetCount());
    float worstPosition = 0.0f, worstVelocity = 0.0f, worstRotation = 0.0f;
    for (size_t i = 0; i < a.GetCount(); ++i)
    {
        ASSERT_EQ(a.randomSeed[i], b.randomSeed[i]);
        const float age = a.startLifetime[i] - a.lifetime[i];
        // The step adds the force to the velocity before moving the particle, which runs ahead of
        // the exact fall by ½ × f × h per second of age; the closed form is the exact fall.
        Vector3f expected = b.position[i];
        expected.y += 0.5f * -9.81f * Clock().fixed * age;
        worstPosition = std::max(worstPosition, Magnitude(a.position[i] - expected));
        worstVelocity = std::max(worstVelocity, Magnitude((a.velocity[i] + a.stepVelocity[i]) - (b.velocity[i] + b.stepVelocity[i])));
        worstRotation = std::max(worstRotation, std::fabs(a.rotation[i] - b.rotation[i]));
    }
    EXPECT_LT(worstPosition, 1e-3f);
    EXPECT_LT(worstVelocity, 1e-3f);
    EXPECT_LT(worstRotation, 1e-4f);
    RecordProperty("worstPosition", std::to_string(worstPosition));
    RecordProperty("worstVelocity", std::to_string(worstVelocity));
    RecordProperty("worstRotation", std::to_string(worstRotation));
}

TEST_F(MotionSystemTest, TheClosedFormBoundsHoldEverySteppedPosition)
{
    Clock().fixed = 1.0f / 600.0f;
    ParticleSystem& system = MakeSystem();
    MotionCurves(system);
    system.initialModule.startLifetime.SetScalar(2.0f);
    system.state.closedFormCapable = system.ComputeClosedFormCapable();
    system.state.isPlaying = true;
    system.state.restartPending = false;
    ParticleSystemParticles& storage = system.GetParticlesStorage();
    Vector3f lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        system.RunImmediateUpdate(0.05f, true, false);
        for (size_t i = 0; i < storage.GetCount(); ++i)
        {
            lo = Min(lo, storage.position[i]);
            hi = Max(hi, storage.position[i]);
        }
    }
    ASSERT_LT(lo.y, -15.0f);  // the run fell far: the force term is in the box
    ASSERT_TRUE(system.CanUseClosedForm());
    system.UpdateBounds(storage);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_LE(system.state.boundsMin[axis], lo[axis]) << axis;
        EXPECT_GE(system.state.boundsMax[axis], hi[axis]) << axis;
    }
    // Tight below: the exact fall of ½ × 9.81 × 2² plus the size margin of 0.71.
    EXPECT_NEAR(system.state.boundsMin.y, -19.62f - 0.71f, 1e-3f);
    EXPECT_NEAR(system.state.boundsMax.x, 2.0f + 0.71f, 1e-3f);
    // Without the force module the box no longer reaches that far down.
    system.forceModule.SetEnabled(false);
    system.UpdateBounds(storage);
    EXPECT_GT(system.state.boundsMin.y, -1.0f);
}

TEST(VelocityModule, WorldValuesGoThroughTheInverseMatrixByTheirCorners)
{
    VelocityModule velocity;
    velocity.x.SetScalar(1.0f);
    velocity.y.SetScalar(0.0f);
    velocity.z.SetScalar(0.0f);
    Matrix4x4f localToWorld;
    localToWorld.SetTR(Vector3f(10.0f, 20.0f, 30.0f), QuarterTurnAboutY());
    AABB box;
    velocity.CalculateClosedFormBounds(box, localToWorld, 2.0f);
    ExpectVector(box.GetMin(), Vector3f(0.0f, 0.0f, 0.0f), 1e-6f);
    ExpectVector(box.GetMax(), Vector3f(2.0f, 0.0f, 0.0f), 1e-6f);
    // World +x travel is local +z under a quarter turn about y. The box holds distances, so the
    // emitter's position does not move it.
    velocity.inWorldSpace = true;
    velocity.CalculateClosedFormBounds(box, localToWorld, 2.0f);
    ExpectVector(box.GetMin(), Vector3f(0.0f, 0.0f, 0.0f), 1e-5f);
    ExpectVector(box.GetMax(), Vector3f(0.0f, 0.0f, 2.0f), 1e-5f);
    // An eighth of a turn about z: the box comes from the corners of the turned box.
    velocity.y.SetScalar(1.0f);
    const float h = std::sqrt(0.5f);
    localToWorld.SetTR(Vector3f(10.0f, 20.0f, 30.0f), Quaternionf(0.0f, 0.0f, std::sin(0.125f * float(M_PI)), std::cos(0.125f * float(M_PI))));
    velocity.CalculateClosedFormBounds(box, localToWorld, 2.0f);
    // World x and y in 0 .. 2 turned back by 45°: corners (0, 0), (√2, -√2), (√2, √2), (2√2, 0).
    EXPECT_NEAR(box.GetMin().x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.GetMax().x, 4.0f * h, 1e-5f);
    EXPECT_NEAR(box.GetMin().y, -2.0f * h, 1e-5f);
    EXPECT_NEAR(box.GetMax().y, 2.0f * h, 1e-5f);

    // The force box spans L² × the double integral: ½ × 4 × 3 for a constant 3 over 2 s.
    ForceModule force;
    force.x.SetScalar(3.0f);
    force.y.SetScalar(-1.0f);
    force.z.SetScalar(0.0f);
    force.CalculateClosedFormBounds(box, localToWorld, 2.0f);
    ExpectVector(box.GetMax(), Vector3f(6.0f, 0.0f, 0.0f), 1e-4f);
    ExpectVector(box.GetMin(), Vector3f(0.0f, -2.0f, 0.0f), 1e-4f);
}

// ---- wind

namespace
{
std::vector<WindZoneReading>& Zones()
{
    static std::vector<WindZoneReading> zones;
    return zones;
}

const WindZoneProvider kZones = {
    [] { return Zones().size(); },
    [](size_t i, WindZoneReading& out) {
        if (i >= Zones().size())
            return false;
        out = Zones()[i];
        return true;
    },
};

WindZoneReading Zone(int mode, const Vector3f& position, float radius, float main, const Vector3f& forward = Vector3f(0.0f, 0.0f, 1.0f))
{
    return WindZoneReading{position, forward, mode, radius, main, 0.0f, 0.0f};
}

class WindTest : public ParticleSceneTest
{
protected:
    void SetUp() override
    {
        ParticleSceneTest::SetUp();
        Zones().clear();
        SetWindZoneProvider(&kZones);
    }
    void TearDown() override
    {
        SetWindZoneProvider(nullptr);
        Zones().clear();
        ParticleSceneTest::TearDown();
    }
    // One step of the wind on the storage, with a fresh snapshot; the snapshot is freed.
    void Blow(ModuleStorage& s, ExternalForcesModule& wind, float dt)
    {
        wind.PrepareWindZones(s.readOnly, s.state);
        wind.Update(s.particles, 0, s.Count(), dt, s.readOnly, s.state);
        ExternalForcesModule::FreeWindZones(s.state);
    }
};

struct SphereCase
{
    const char* name;
    float distance;  // along +x from the centre
    float gain;      // towards the centre, per second of dt
};

std::ostream& operator<<(std::ostream& out, const SphereCase& c) { return out << c.name; }

class SphericalWind : public WindTest, public ::testing::WithParamInterface<SphereCase>
{
};
} // namespace

TEST_P(SphericalWind, PullsTowardsTheCentreFallingOffByTheSquaredDistance)
{
    const SphereCase& c = GetParam();
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(1.0f, 2.0f, 3.0f), 10.0f, 1.0f));
    ModuleStorage s(1);
    s.readOnly.moveWithTransform = false;
    s.particles.position[0] = Vector3f(1.0f + c.distance, 2.0f, 3.0f);
    s.state.boundsMin = Vector3f(-20.0f, -20.0f, -20.0f);
    s.state.boundsMax = Vector3f(20.0f, 20.0f, 20.0f);
    ExternalForcesModule wind;
    Blow(s, wind, 0.1f);
    ExpectVector(s.particles.velocity[0], Vector3f(-c.gain * 0.1f, 0.0f, 0.0f), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Distances, SphericalWind,
                         ::testing::Values(SphereCase{"Half", 5.0f, 0.75f}, SphereCase{"AtTheRadius", 10.0f, 0.0f},
                                           SphereCase{"Beyond", 12.0f, 0.0f}, SphereCase{"AtTheCentre", 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

TEST_F(WindTest, ZonesThatCannotReachAreSkipped)
{
    ModuleStorage s(1);
    s.readOnly.moveWithTransform = false;
    s.particles.position[0] = Vector3f(0.0f, 0.0f, 0.0f);
    s.state.boundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
    s.state.boundsMax = Vector3f(1.0f, 1.0f, 1.0f);
    // Its sphere reaches the particle but misses the system's bounds: skipped whole.
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(0.0f, 0.0f, 3.0f), 1.9f, 1.0f));
    // Radius 0 and NaN, and mode 2, act on nothing.
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f));
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(0.5f, 0.0f, 0.0f), kNaN, 1.0f));
    Zones().push_back(Zone(2, Vector3f(0.5f, 0.0f, 0.0f), 10.0f, 1.0f));
    ExternalForcesModule wind;
    s.particles.position[0] = Vector3f(0.0f, 0.0f, 1.5f);
    Blow(s, wind, 0.1f);
    ExpectVector(s.particles.velocity[0], Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    // With the bounds around it, the first zone pulls.
    s.state.boundsMax = Vector3f(1.0f, 1.0f, 2.0f);
    Blow(s, wind, 0.1f);
    EXPECT_GT(s.particles.velocity[0].z, 0.0f);
    EXPECT_TRUE(std::isfinite(s.particles.velocity[0].z));
}

TEST_F(WindTest, ADirectionalZonePushesAlongItsForwardAxis)
{
    const Vector3f forward(0.0f, 0.6f, 0.8f);
    Zones().push_back(Zone(kWindZoneDirectional, Vector3f(100.0f, 0.0f, 0.0f), 0.0f, 2.0f, forward));
    ModuleStorage s(8);
    s.readOnly.moveWithTransform = false;
    ExternalForcesModule wind;
    wind.multiplier = 0.5f;
    Blow(s, wind, 0.05f);
    for (size_t i = 0; i < s.Count(); ++i)
        ExpectVector(s.particles.velocity[i], forward * 0.05f, 1e-6f);
}

TEST_F(WindTest, ALocalSpaceSystemSeesTheZoneInItsOwnAxes)
{
    // The emitter sits at (10, 0, 0) turned a quarter about y (local x is world -z, local z is
    // world +x): the zone at world (10, 0, -5) is local (5, 0, 0), and world +z is local -x.
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(10.0f, 0.0f, -5.0f), 10.0f, 1.0f));
    Zones().push_back(Zone(kWindZoneDirectional, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, Vector3f(0.0f, 0.0f, 1.0f)));
    ModuleStorage s(1);
    s.state.localToWorld.SetTR(Vector3f(10.0f, 0.0f, 0.0f), QuarterTurnAboutY());
    s.state.boundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
    s.state.boundsMax = Vector3f(1.0f, 1.0f, 1.0f);
    ExternalForcesModule wind;
    wind.PrepareWindZones(s.readOnly, s.state);
    ASSERT_EQ(s.state.windZoneCount, 2);
    wind.Update(s.particles, 0, 1, 1.0f, s.readOnly, s.state);
    ExternalForcesModule::FreeWindZones(s.state);
    // Spherical: distance 5 of radius 10, towards local +x: 0.75; directional: local -x: 1.
    ExpectVector(s.particles.velocity[0], Vector3f(0.75f - 1.0f, 0.0f, 0.0f), 1e-5f);
}

TEST_F(WindTest, ThePulseFollowsTheTimeSinceTheLevelLoad)
{
    Clock().sinceLevelLoad = 2.0;
    WindZoneReading zone = Zone(kWindZoneDirectional, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f);
    zone.windPulseMagnitude = 1.0f;
    zone.windPulseFrequency = 0.5f;
    Zones().push_back(zone);
    ModuleStorage s(1);
    ExternalForcesModule wind;
    wind.PrepareWindZones(s.readOnly, s.state);
    ASSERT_EQ(s.state.windZoneCount, 1);
    const double phi = 2.0 * M_PI * 0.5;
    const double expected = 1.0 + 0.333 * (std::cos(phi) + std::cos(0.05 * phi) + std::cos(0.375 * phi));
    EXPECT_NEAR(s.state.windZones[0].strength, expected, 1e-5);
    ExternalForcesModule::FreeWindZones(s.state);
    EXPECT_EQ(s.state.windZones, nullptr);
    EXPECT_EQ(s.state.windZoneCount, 0);
}

TEST_F(WindTest, NoZonesAllocateNothingAndManyAreAllRead)
{
    ModuleStorage s(4);
    ExternalForcesModule wind;
    SetWindZoneProvider(nullptr);
    wind.PrepareWindZones(s.readOnly, s.state);
    EXPECT_EQ(s.state.windZones, nullptr);
    SetWindZoneProvider(&kZones);
    wind.PrepareWindZones(s.readOnly, s.state);
    EXPECT_EQ(s.state.windZones, nullptr);
    for (int i = 0; i < 10001; ++i)
        Zones().push_back(Zone(kWindZoneDirectional, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    Blow(s, wind, 0.0001f);
    EXPECT_NEAR(s.particles.velocity[0].x, 1.0001f, 1e-3f);
    EXPECT_EQ(s.state.windZones, nullptr);
}

TEST_F(WindTest, TheSnapshotLivesFromBeforeTheJobsToTheirEnd)
{
    UseWorkers(2);
    Zones().push_back(Zone(kWindZoneDirectional, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    ParticleSystem& system = MakeSystem();
    system.emissionModule.rate.SetScalar(0.0f);
    system.initialModule.startSpeed.SetScalar(0.0f);
    system.externalForcesModule.SetEnabled(true);
    system.Play();
    system.Emit(3);
    Clock().delta = 0.02f;
    ParticleSystem::BeginUpdateAll();
    // Turned after the snapshot: this frame still blows along +x.
    Zones()[0].forward = Vector3f(0.0f, 1.0f, 0.0f);
    ParticleSystem::SyncJobs();
    EXPECT_EQ(system.state.windZones, nullptr);
    EXPECT_EQ(system.state.windZoneCount, 0);
    ParticleSystem::EndUpdateAll();
    const ParticleSystemParticles& storage = system.GetParticlesStorage();
    EXPECT_NEAR(storage.velocity[0].x, 0.02f, 1e-5f);
    EXPECT_EQ(storage.velocity[0].y, 0.0f);
    Frame(0.02f);
    EXPECT_NEAR(storage.velocity[0].y, 0.02f, 1e-5f);
}

TEST_F(WindTest, DamagedSettingsReachNoParticleAsNaN)
{
    // Zones of radius 0 and NaN at the emitter, under a multiplier of 1e30: skipped.
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f));
    Zones().push_back(Zone(kWindZoneSpherical, Vector3f(0.0f, 0.0f, 0.5f), kNaN, 1.0f));
    ParticleSystem& system = MakeSystem();
    system.externalForcesModule.SetEnabled(true);
    system.externalForcesModule.multiplier = 1e30f;
    system.Play();
    Frames(20, 0.02f);
    const ParticleSystemParticles& storage = system.GetParticlesStorage();
    ASSERT_GT(storage.GetCount(), 0u);
    for (size_t i = 0; i < storage.GetCount(); ++i)
        EXPECT_TRUE(std::isfinite(storage.velocity[i].x + storage.velocity[i].y + storage.velocity[i].z)) << i;

    // Every module on with values that are not numbers, infinite or out of range: the frames and
    // the render modules stay inside their arrays (the sanitizer build watches).
    const float inf = std::numeric_limits<float>::infinity();
    for (ParticleSystemModule* module :
         std::initializer_list<ParticleSystemModule*>{&system.velocityModule, &system.forceModule, &system.clampVelocityModule,
                                                      &system.sizeModule, &system.sizeBySpeedModule, &system.rotationModule,
                                                      &system.rotationBySpeedModule, &system.colorModule, &system.colorBySpeedModule})
        module->SetEnabled(true);
    for (MinMaxCurve* curve : {&system.velocityModule.x, &system.forceModule.y, &system.clampVelocityModule.magnitude,
                               &system.sizeModule.curve, &system.rotationBySpeedModule.curve})
        curve->SetScalar(kNaN);
    system.velocityModule.y.SetScalar(inf);
    system.forceModule.randomizePerFrame = true;
    system.clampVelocityModule.dampen = kNaN;
    system.sizeBySpeedModule.range = Vector2f(kNaN, kNaN);
    system.colorBySpeedModule.range = Vector2f(1e38f, -1e38f);
    system.colorBySpeedModule.gradient.minMaxState = 9;
    system.sizeBySpeedModule.CheckConsistency();
    system.colorBySpeedModule.CheckConsistency();
    system.clampVelocityModule.CheckConsistency();
    Frames(5, 0.02f);
    ParticleSystemParticles& live = system.GetParticlesStorage();
    const size_t n = live.GetCount();
    std::vector<ColorRGBA32> colors(n);
    std::vector<float> sizes(n);
    DynamicArray<float> frames;
    system.RunRenderModules(live, colors.data(), sizes.data(), frames, 0, n + 5);
    EXPECT_EQ(system.clampVelocityModule.dampen, 0.0f);
}

// ---- speed limit

namespace
{
struct LimitCase
{
    const char* name;
    float dampen;
    float speed;  // after the step
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }

class SpeedLimit : public ::testing::TestWithParam<LimitCase>
{
};
} // namespace

TEST_P(SpeedLimit, TheExcessShrinksByTheDampenShare)
{
    const LimitCase& c = GetParam();
    ModuleStorage s(3);
    ClampVelocityModule limit;
    limit.magnitude.SetScalar(2.0f);
    limit.dampen = c.dampen;
    for (size_t i = 0; i < s.Count(); ++i)
    {
        s.particles.velocity[i] = Vector3f(0.0f, 3.0f, 4.0f);
        s.particles.stepVelocity[i] = Vector3f(0.0f, 3.0f, 0.0f) * float(i);
    }
    // The limit holds for the total velocity; a total under the limit is left alone.
    s.particles.velocity[2] = Vector3f(1.0f, 0.0f, 0.0f);
    s.particles.stepVelocity[2] = Vector3f(0.0f, 0.5f, 0.0f);
    limit.Update(s.particles, 0, s.Count(), s.readOnly, s.state);
    for (size_t i = 0; i < 2; ++i)
    {
        const Vector3f total = s.particles.velocity[i] + s.particles.stepVelocity[i];
        const Vector3f before = Vector3f(0.0f, 3.0f, 4.0f) + Vector3f(0.0f, 3.0f, 0.0f) * float(i);
        // n × (1 - k) + 2 × k for a total speed n above the limit of 2.
        const float expected = c.speed + (Magnitude(before) - 5.0f) * (1.0f - c.dampen);
        EXPECT_NEAR(Magnitude(total), expected, 1e-5f) << i;
        EXPECT_NEAR(Dot(total, before) / (Magnitude(total) * Magnitude(before)), 1.0f, 1e-5f) << "direction kept";
    }
    ExpectVector(s.particles.velocity[2], Vector3f(1.0f, 0.0f, 0.0f), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Dampen, SpeedLimit,
                         ::testing::Values(LimitCase{"Full", 1.0f, 2.0f}, LimitCase{"Half", 0.5f, 3.5f}, LimitCase{"None", 0.0f, 5.0f}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(ClampVelocityModule, AnAlmostRestingParticleKeepsNoVelocityAndNaNStaysNaN)
{
    ModuleStorage s(2);
    ClampVelocityModule limit;
    limit.magnitude.SetScalar(0.0f);
    s.particles.velocity[0] = Vector3f(3e-6f, -2e-6f, 0.0f);
    s.particles.stepVelocity[0] = Vector3f(-3e-6f, 4e-6f, 1e-6f);
    s.particles.velocity[1] = Vector3f(kNaN, 0.0f, 0.0f);
    limit.Update(s.particles, 0, s.Count(), s.readOnly, s.state);
    ExpectVector(s.particles.velocity[0], Vector3f(3e-6f, -4e-6f, -1e-6f), 0.0f);
    EXPECT_TRUE(std::isnan(s.particles.velocity[1].x));
}

TEST(ClampVelocityModule, PerAxisLimitsKeepTheSignsAndUseTheirSpace)
{
    ModuleStorage s(2);
    ClampVelocityModule limit;
    limit.separateAxis = true;
    s.particles.velocity[0] = Vector3f(3.0f, -4.0f, 0.0f);
    s.particles.velocity[1] = Vector3f(0.5f, -0.25f, 7.0f);
    limit.Update(s.particles, 0, s.Count(), s.readOnly, s.state);
    ExpectVector(s.particles.velocity[0], Vector3f(1.0f, -1.0f, 0.0f), 0.0f);
    ExpectVector(s.particles.velocity[1], Vector3f(0.5f, -0.25f, 1.0f), 0.0f);

    // A local-space system turned a quarter about y, limits on world axes: world (0, 0, -3) is
    // local (3, 0, 0). The step velocity (local (0, 0, 1), world (1, 0, 0)) is part of the total.
    ModuleStorage w(1);
    w.state.localToWorld.SetTR(Vector3f(5.0f, 0.0f, 0.0f), QuarterTurnAboutY());
    limit.inWorldSpace = true;
    limit.x.SetScalar(0.5f);
    limit.z.SetScalar(2.0f);
    w.particles.velocity[0] = Vector3f(3.0f, 0.0f, 2.0f);  // total local (3, 0, 3): world (3, 0, -3)
    w.particles.stepVelocity[0] = Vector3f(0.0f, 0.0f, 1.0f);
    limit.Update(w.particles, 0, 1, w.readOnly, w.state);
    const Vector3f world = w.state.localToWorld.MultiplyVector3(w.particles.velocity[0] + w.particles.stepVelocity[0]);
    ExpectVector(world, Vector3f(0.5f, 0.0f, -2.0f), 1e-5f);
}

namespace
{
struct ClampConsistencyCase
{
    const char* name;
    float dampen, scalar;
    float expectedDampen, expectedScalar;
};

std::ostream& operator<<(std::ostream& out, const ClampConsistencyCase& c) { return out << c.name; }

class ClampConsistency : public ::testing::TestWithParam<ClampConsistencyCase>
{
};
} // namespace

TEST_P(ClampConsistency, DampenIsAShareAndLimitsAreNotNegative)
{
    const ClampConsistencyCase& c = GetParam();
    ClampVelocityModule limit;
    limit.dampen = c.dampen;
    for (MinMaxCurve* curve : {&limit.x, &limit.y, &limit.z, &limit.magnitude})
        curve->SetScalar(c.scalar);
    limit.CheckConsistency();
    EXPECT_EQ(limit.dampen, c.expectedDampen);
    for (MinMaxCurve* curve : {&limit.x, &limit.y, &limit.z, &limit.magnitude})
    {
        EXPECT_EQ(curve->GetScalar(), c.expectedScalar);
        EXPECT_TRUE(curve->CachesValid());
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ClampConsistency,
                         ::testing::Values(ClampConsistencyCase{"High", 1.5f, 3.0f, 1.0f, 3.0f},
                                           ClampConsistencyCase{"Negative", -1.0f, -2.0f, 0.0f, 0.0f},
                                           ClampConsistencyCase{"NaNDampen", kNaN, 0.5f, 0.0f, 0.5f}),
                         [](const ::testing::TestParamInfo<ClampConsistencyCase>& info) { return std::string(info.param.name); });
} // namespace MotionModuleTests
