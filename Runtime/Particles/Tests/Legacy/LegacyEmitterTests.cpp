// The legacy emitter: the per-frame walk over the emitter list, the timed and one-shot emission,
// scripted particles, the particle exchange with scripts, the emitter positions and the four
// generators; then the ellipsoid and mesh emitters' placement.

#include "Runtime/Particles/Tests/Legacy/LegacyParticleTestSupport.h"

#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystemTime.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Renderers/MeshFilter.h"
#endif

using namespace ParticlesTestSupport;

namespace
{
bool SameState(const ParticleRandom& a, const ParticleRandom& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

std::vector<Vector3f> Positions(const ParticleEmitter& emitter)
{
    std::vector<Vector3f> out;
    for (const Particle& p : emitter.GetParticleArray())
        out.push_back(p.position);
    return out;
}

class LegacyEmitterTest : public LegacyParticleTest
{
};
} // namespace

// ---- the emitter list and the update ----

TEST_F(LegacyEmitterTest, ShortFramesUpdateNothingAndSimulateRunsOneUpdate)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.minEmission = emitter.maxEmission = 100.0f;
    Step(0.00009f);
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    // Simulate: one update with the given time (100 per second for 0.5 s).
    emitter.UpdateParticles(0.5f);
    EXPECT_EQ(emitter.GetParticleCount(), 50);
}

TEST_F(LegacyEmitterTest, TheRateCarriesItsRemainderAndReservesRateTimesLife)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.minEmission = emitter.maxEmission = 50.0f;
    emitter.maxEnergy = 3.0f;
    Clock().delta = 0.016f;
    size_t emitted = 0;
    for (int frame = 0; frame < 1000; ++frame)
    {
        emitter.EmitForFrame(0.016f);
        EXPECT_EQ(emitter.GetParticleArray().capacity(), 150u);
        emitted += size_t(emitter.GetParticleCount());
        emitter.ClearParticles();
    }
    EXPECT_NEAR(double(emitted), 50.0 * 16.0, 1.0);
}

TEST_F(LegacyEmitterTest, AOneShotEmitterFiresBurstsOnlyWhenAllHaveDied)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(true);
    emitter.SetOneShot(true);
    emitter.minEmission = emitter.maxEmission = 10.4f;
    emitter.minEnergy = emitter.maxEnergy = 0.1f;
    Step(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
    Step(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
    int frames = 0;
    while (emitter.GetParticleCount() > 0 && frames++ < 100)
        Step(0.02f);
    ASSERT_EQ(emitter.GetParticleCount(), 0);
    Step(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
}

TEST_F(LegacyEmitterTest, AnAutodestructOneShotStopsAndItsObjectGoesAfterTheLastDeath)
{
    SetIsWorldPlaying(true);
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(true);
    const int objectID = emitter.GetGameObject().GetInstanceID();
    Get<ParticleAnimator>(emitter.GetGameObject()).SetAutodestruct(true);
    emitter.SetOneShot(true);
    emitter.minEmission = emitter.maxEmission = 10.0f;
    emitter.minEnergy = emitter.maxEnergy = 0.1f;
    Step(0.02f);
    ASSERT_EQ(emitter.GetParticleCount(), 10);
    int frames = 0;
    while (emitter.GetParticleCount() > 0 && frames++ < 100)
    {
        Step(0.02f);
        RunDelayedCalls();
        ASSERT_TRUE(Alive(objectID));
    }
    // The update that found the burst dead already ran: nothing more is fired and nothing is
    // scheduled until the next one.
    EXPECT_EQ(delayed->GetPendingCallCount(), 0u);
    Step(0.02f);
    ASSERT_TRUE(Alive(objectID));
    EXPECT_EQ(emitter.GetParticleCount(), 0);
    RunDelayedCalls();
    EXPECT_FALSE(Alive(objectID));
}

TEST_F(LegacyEmitterTest, TheListVisitsInJoiningOrderAndSkipsInactiveAndDisabledEmitters)
{
    EllipsoidParticleEmitter& a = MakeEllipsoid();
    EllipsoidParticleEmitter& b = MakeEllipsoid();
    EllipsoidParticleEmitter& c = MakeEllipsoid();
    EXPECT_EQ(ParticleEmitter::GetListedEmitterCount(), 3);
    // The generator's draws go to the emitters in list order: the emission value of each update
    // is one step, so the first emitter in the list takes the first step.
    for (EllipsoidParticleEmitter* e : {&a, &b, &c})
    {
        e->minEmission = 0.0f;
        e->maxEmission = 1000.0f;
    }
    ParticleEmitter::Generator().SetSeed(5);
    ParticleRandom expected(5);
    Step(0.5f);
    for (EllipsoidParticleEmitter* e : {&a, &b, &c})
        EXPECT_EQ(e->GetParticleCount(), int(RandomRange(expected, 0.0f, 1000.0f) * 0.5f)) << e->GetInstanceID();

    b.GetGameObject().Activate(false);
    c.SetEnabled(false);
    const int before[3] = {a.GetParticleCount(), b.GetParticleCount(), c.GetParticleCount()};
    Step(0.5f);
    EXPECT_GT(a.GetParticleCount(), before[0]);
    EXPECT_EQ(b.GetParticleCount(), before[1]);
    EXPECT_EQ(c.GetParticleCount(), before[2]);
    EXPECT_EQ(ParticleEmitter::GetListedEmitterCount(), 2);
}

namespace
{
int s_DoomedObject = 0;
void DestroyTheDoomed(GameObject&, GameObject&)
{
    if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(s_DoomedObject))
        DestroyObjectImmediate(go, false);
}
} // namespace

TEST_F(LegacyEmitterTest, AnEmitterDestroyedDuringAnotherOnesUpdateIsNotVisited)
{
    // The first emitter's collision handler destroys the second emitter's object.
    PlaneRaycast plane;
    GameObject& ground = MakeObject({}, "Ground");
    plane.colliderInstanceID = ground.GetInstanceID();
    SetPhysXRaycast(&plane);
    GameObject& first = MakeObject({"EllipsoidParticleEmitter", "WorldParticleCollider"});
    Get<WorldParticleCollider>(first).m_SendCollisionMessage = true;
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(first);
    emitter.minEmission = emitter.maxEmission = 0.0f;
    // Just through the ground: the ray covers the particle's last step.
    emitter.Emit3(Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0), 0.1f, 5.0f, ColorRGBA32{255, 255, 255, 255}, 0, 0);
    EllipsoidParticleEmitter& second = MakeEllipsoid();
    second.minEmission = second.maxEmission = 100.0f;
    s_DoomedObject = second.GetGameObject().GetInstanceID();
    ScopedCollisionListener listener(&DestroyTheDoomed);
    Step(0.02f);
    EXPECT_FALSE(Alive(s_DoomedObject));
    EXPECT_EQ(ParticleEmitter::GetListedEmitterCount(), 1);
}

// ---- scripted particles and the exchange with scripts ----

TEST_F(LegacyEmitterTest, Emit3StopsAtTheLimitAndGrowsTheBounds)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    std::vector<ParticleScriptRecord> records(kMaxLegacyParticles - 1, ScriptParticle(Vector3f(0, 0, 0), 1.0f));
    emitter.SetParticles(records.data(), int(records.size()));
    emitter.Emit3(Vector3f(5, 6, 7), Vector3f(0, 0, 0), 1.0f, 2.0f, ColorRGBA32{1, 2, 3, 4}, 90.0f, 180.0f);
    ASSERT_EQ(emitter.GetParticleCount(), kMaxLegacyParticles);
    const Particle& last = emitter.GetParticleArray().back();
    EXPECT_NEAR(last.rotation, 1.5707963f, 1e-6f);
    EXPECT_NEAR(last.angularVelocity, 3.1415927f, 1e-6f);
    EXPECT_EQ(last.energy, 2.0f);
    EXPECT_EQ(last.startEnergy, 2.0f);
    EXPECT_EQ(emitter.GetInfo().boundsMax, Vector3f(5, 6, 7));
    emitter.Emit3(Vector3f(9, 9, 9), Vector3f(0, 0, 0), 1.0f, 2.0f, ColorRGBA32{1, 2, 3, 4}, 0, 0);
    EXPECT_EQ(emitter.GetParticleCount(), kMaxLegacyParticles);
    // Emit(n) grows to the limit only.
    emitter.ClearParticles();
    emitter.SetParticles(records.data(), 16200);
    emitter.EmitParticles(100, 0.0f);
    EXPECT_EQ(emitter.GetParticleCount(), kMaxLegacyParticles);
}

TEST_F(LegacyEmitterTest, SetParticlesDropsTheDeadButTheirPositionsStayInTheBounds)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    const ParticleScriptRecord records[3] = {ScriptParticle(Vector3f(1, 0, 0), 1.0f), ScriptParticle(Vector3f(-4, 0, 0), 0.0f),
                                                ScriptParticle(Vector3f(0, 3, 0), 2.0f, 0.5f)};
    emitter.SetParticles(records, 3);
    ASSERT_EQ(emitter.GetParticleCount(), 2);
    EXPECT_EQ(emitter.GetParticleArray()[0].position, Vector3f(1, 0, 0));
    EXPECT_EQ(emitter.GetParticleArray()[1].position, Vector3f(0, 3, 0));
    EXPECT_EQ(emitter.GetParticleArray()[1].startEnergy, 2.0f);  // raised to the energy
    EXPECT_EQ(emitter.GetInfo().boundsMin, Vector3f(-4, 0, 0));
    EXPECT_EQ(emitter.GetInfo().boundsMax, Vector3f(1, 3, 0));
}

TEST_F(LegacyEmitterTest, ScriptRecordsRoundTripThroughTheConversions)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    ParticleScriptRecord in = ScriptParticle(Vector3f(1, 2, 3), 3.0f, 1.0f);
    in.velocity = Vector3f(4, 5, 6);
    in.rotation = 90.0f;
    in.angularVelocity = -180.0f;
    in.color = ColorRGBA(1.2f, 0.5f, -1.0f, 1.0f);
    emitter.SetParticles(&in, 1);
    EXPECT_NEAR(emitter.GetParticleArray()[0].rotation, 1.5707963f, 1e-6f);
    ParticleScriptRecord out;
    emitter.GetParticles(&out, 0, 1);
    EXPECT_EQ(out.position, in.position);
    EXPECT_EQ(out.velocity, in.velocity);
    EXPECT_NEAR(out.rotation, 90.0f, 1e-4f);
    EXPECT_NEAR(out.angularVelocity, -180.0f, 1e-4f);
    EXPECT_EQ(out.startEnergy, 3.0f);
    EXPECT_EQ(out.color, ColorRGBA(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
}

TEST_F(LegacyEmitterTest, OutOfRangeExchangesAreLoggedAndBounded)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    LogCatcher log;
    std::vector<ParticleScriptRecord> records(kMaxLegacyParticles + 1, ScriptParticle(Vector3f(0, 0, 0), 1.0f));
    emitter.SetParticles(records.data(), int(records.size()));
    EXPECT_EQ(emitter.GetParticleCount(), kMaxLegacyParticles);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "You are assigning more than 16250 particles");

    ParticleScriptRecord untouched = ScriptParticle(Vector3f(7, 7, 7), 9.0f);
    for (const std::pair<int, int>& range : {std::make_pair(-1, 1), std::make_pair(16249, 2), std::make_pair(0, -1)})
    {
        ParticleScriptRecord out = untouched;
        emitter.GetParticles(&out, range.first, range.second);
        EXPECT_EQ(out.position, untouched.position);
    }
    EXPECT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries().back().message, "Reading out of bounds particles");
}

// ---- emitter positions and inherited velocity ----

TEST_F(LegacyEmitterTest, OnlyTimedEmissionsInheritTheEmittersMovement)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.m_Ellipsoid = Vector3f(0, 0, 0);
    emitter.emitterVelocityScale = 1.0f;
    emitter.minEmission = emitter.maxEmission = 50.0f;
    Step(0.1f);
    ASSERT_GT(emitter.GetParticleCount(), 0);
    emitter.ClearParticles();
    emitter.GetTransformPtr()->SetPosition(Vector3f(1, 0, 0));
    Step(0.1f);
    ASSERT_GT(emitter.GetParticleCount(), 0);
    EXPECT_NEAR(emitter.GetParticleArray()[0].velocity.x, 10.0f, 1e-3f);  // 1 unit in 0.1 s

    // The script's Emit(n): the positions are reset first, inverse time 0.
    emitter.ClearParticles();
    emitter.GetTransformPtr()->SetPosition(Vector3f(100, 0, 0));
    emitter.ResetEmitterPosition();
    emitter.EmitParticles(5, 0.0f);
    for (const Particle& p : emitter.GetParticleArray())
    {
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
        EXPECT_EQ(p.position, Vector3f(100, 0, 0));
    }
}

TEST_F(LegacyEmitterTest, SwitchingEmissionOnResetsBothPositions)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.SetEmit(false);
    EXPECT_TRUE(emitter.IsInEmitterList());  // membership follows the object, not the flag
    emitter.GetTransformPtr()->SetPosition(Vector3f(3, 4, 5));
    emitter.SetEmit(true);
    EXPECT_EQ(emitter.GetEmitterPosition(), Vector3f(3, 4, 5));
    EXPECT_EQ(emitter.GetPreviousEmitterPosition(), Vector3f(3, 4, 5));
}

TEST_F(LegacyEmitterTest, WithoutAnAnimatorParticlesNeverAgeAndTheBoundsOnlyGrow)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.localVelocity = Vector3f(0, 0, 1);
    emitter.minEmission = emitter.maxEmission = 10.0f;
    Step(0.5f);
    const std::vector<Vector3f> first = Positions(emitter);
    const float energy = emitter.GetParticleArray()[0].energy;
    const Vector3f lo = emitter.GetInfo().boundsMin, hi = emitter.GetInfo().boundsMax;
    emitter.GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
    Step(0.5f);
    EXPECT_EQ(emitter.GetParticleArray()[0].energy, energy);
    const std::vector<Vector3f> second = Positions(emitter);
    ASSERT_GT(second.size(), first.size());
    EXPECT_EQ(std::vector<Vector3f>(second.begin(), second.begin() + first.size()), first);
    const ParticleEmitterInfo& info = emitter.GetInfo();
    EXPECT_TRUE(info.boundsMin.x <= lo.x && info.boundsMin.y <= lo.y && info.boundsMin.z <= lo.z);
    EXPECT_TRUE(info.boundsMax.y >= hi.y && info.boundsMax.z >= hi.z);
    EXPECT_GT(info.boundsMax.x, 5.0f);
}

// ---- the generators ----

TEST_F(LegacyEmitterTest, TheGeneratorsReturnToTheirSeedsAtEverySceneLoad)
{
    ParticleRandom* generators[4] = {&ParticleEmitter::Generator(), &EllipsoidParticleEmitter::Generator(),
                                     &MeshParticleEmitter::Generator(), &ParticleAnimator::Generator()};
    const uint32_t seeds[4] = {5, 3, 4, 2};
    auto run = [&] {
        CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksAfterLevelLoaded));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(SameState(*generators[i], ParticleRandom(seeds[i]))) << seeds[i];
        EllipsoidParticleEmitter& emitter = MakeEllipsoid(true);
        emitter.minEmission = 10.0f;
        emitter.maxEmission = 40.0f;
        emitter.rndVelocity = Vector3f(1, 1, 1);
        Get<ParticleAnimator>(emitter.GetGameObject()).rndForce = Vector3f(1, 1, 1);
        for (int frame = 0; frame < 20; ++frame)
            Step(0.05f);
        std::vector<Vector3f> positions = Positions(emitter);
        DestroyGameObjectHierarchy(emitter.GetGameObject());
        return positions;
    };
    const std::vector<Vector3f> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

// ---- the ellipsoid ----

TEST_F(LegacyEmitterTest, EveryEllipsoidParticleTakesElevenDrawsTwelveWithRandomRotation)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    Matrix3x3f identity;
    identity.SetIdentity();
    for (bool rotate : {false, true})
    {
        emitter.rndRotation = rotate;
        ParticleRandom expected = EllipsoidParticleEmitter::Generator();
        for (int i = 0; i < (rotate ? 12 : 11); ++i)
            expected.Get();
        Particle p = {};
        emitter.SetupParticle(p, Vector3f(0, 0, 0), identity, 0.02f);
        EXPECT_TRUE(SameState(EllipsoidParticleEmitter::Generator(), expected)) << rotate;
    }
}

TEST_F(LegacyEmitterTest, AFullRangePutsEveryPointOnTheSurfaceWithoutVelocity)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.m_MinEmitterRange = 1.0f;
    emitter.EmitParticles(500, 1.0f);
    for (const Particle& p : emitter.GetParticleArray())
    {
        EXPECT_NEAR(Magnitude(p.position), 1.0f, 1e-5f);
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
        EXPECT_EQ(p.color.a, 255);
    }
}

TEST_F(LegacyEmitterTest, ARangeOfZeroFillsTheVolumeUniformly)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.m_Ellipsoid = Vector3f(2, 2, 2);
    emitter.EmitParticles(10000, 1.0f);
    std::vector<double> cdf;
    for (const Particle& p : emitter.GetParticleArray())
    {
        const double r = Magnitude(p.position) / 2.0;
        ASSERT_LE(r, 1.0 + 1e-6);
        cdf.push_back(r * r * r);
    }
    std::sort(cdf.begin(), cdf.end());
    double d = 0.0;
    const double n = double(cdf.size());
    for (size_t i = 0; i < cdf.size(); ++i)
        d = std::max(d, std::max(std::fabs((i + 1) / n - cdf[i]), std::fabs(cdf[i] - i / n)));
    EXPECT_LT(d, 1.63 / std::sqrt(n));  // Kolmogorov-Smirnov at the 1 % level
}

TEST_F(LegacyEmitterTest, TangentVelocityFollowsTheEmittingPoint)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    emitter.m_MinEmitterRange = 1.0f;
    // On the y axis: A is zero, so the first tangent adds nothing.
    emitter.m_Ellipsoid = Vector3f(0, 1, 0);
    emitter.tangentVelocity = Vector3f(5, 0, 0);
    emitter.EmitParticles(50, 1.0f);
    for (const Particle& p : emitter.GetParticleArray())
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
    // On the x axis: B and C both point outwards along x.
    emitter.ClearParticles();
    emitter.m_Ellipsoid = Vector3f(1, 0, 0);
    emitter.tangentVelocity = Vector3f(0, 2, 3);
    emitter.EmitParticles(50, 1.0f);
    for (const Particle& p : emitter.GetParticleArray())
    {
        if (std::fabs(p.position.x) < 1e-3f)
            continue;
        const float outwards = p.position.x > 0.0f ? 1.0f : -1.0f;
        EXPECT_NEAR(p.velocity.x, 5.0f * outwards, 1e-4f);
        EXPECT_NEAR(p.velocity.y, 0.0f, 1e-6f);
    }
}

TEST_F(LegacyEmitterTest, NegativeRangesAndBadSettingsGiveNoNaN)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid(true);
    ParticleAnimator& animator = Get<ParticleAnimator>(emitter.GetGameObject());
    emitter.m_MinEmitterRange = -1.0f;
    emitter.minEmission = emitter.maxEmission = 100.0f;
    emitter.minEnergy = -2.0f;
    animator.damping = -0.5f;
    animator.sizeGrow = -3.0f;
    animator.force = Vector3f(0, 1, 0);
    emitter.localVelocity = Vector3f(1, 1, 1);
    for (int frame = 0; frame < 10; ++frame)
        Step(0.05f);
    EXPECT_EQ(emitter.m_MinEmitterRange, -1.0f);  // the stored values stay as set
    EXPECT_EQ(animator.damping, -0.5f);
    ASSERT_GT(emitter.GetParticleCount(), 0);
    for (const Particle& p : emitter.GetParticleArray())
    {
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
        EXPECT_TRUE(std::isfinite(p.velocity.y));
        EXPECT_TRUE(std::isfinite(p.size));
    }
    // A NaN emission gives no particle and no fault.
    emitter.ClearParticles();
    emitter.minEmission = emitter.maxEmission = std::nanf("");
    emitter.maxEnergy = std::nanf("");
    Step(0.05f);
    EXPECT_EQ(emitter.GetParticleCount(), 0);
}

// ---- the mesh emitter ----

namespace
{
class LegacyMeshEmitterTest : public LegacyParticleTest
{
protected:
    void TearDown() override
    {
        LegacyParticleTest::TearDown();
        for (Mesh* mesh : meshes)
            DeleteObjectLocked(mesh);
    }
    Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint32_t>& indices, int topology = 0,
                   bool normals = true)
    {
        Mesh* mesh = Mesh::Produce(kMemGeometry);
        meshes.push_back(mesh);
        mesh->SetVertices(vertices.data(), vertices.size());
        if (normals)
        {
            std::vector<Vector3f> up(vertices.size(), Vector3f(0, 0, 1));
            mesh->SetNormals(up.data(), up.size());
        }
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0, topology));
        }
        return mesh;
    }
    MeshParticleEmitter& MakeMeshEmitter(Mesh* mesh)
    {
        MeshParticleEmitter& emitter = Get<MeshParticleEmitter>(MakeObject({"MeshParticleEmitter"}));
        emitter.minEmission = emitter.maxEmission = 0.0f;
        emitter.SetMesh(PPtr<Mesh>(mesh));
        return emitter;
    }
    std::vector<Mesh*> meshes;
};

const std::vector<Vector3f> kThree = {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3)};
} // namespace

TEST_F(LegacyMeshEmitterTest, SystematicEmissionWalksTheVerticesAndTakesPrecedence)
{
    MeshParticleEmitter& emitter = MakeMeshEmitter(MakeMesh(kThree, {0, 1, 2}));
    emitter.m_Systematic = true;
    emitter.m_InterpolateTriangles = true;
    emitter.EmitParticles(7, 1.0f);
    const int expected[7] = {0, 1, 2, 0, 1, 2, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(emitter.GetParticleArray()[size_t(i)].position, kThree[size_t(expected[i])]) << i;
    EXPECT_EQ(emitter.GetVertexCounter(), 1);
}

TEST_F(LegacyMeshEmitterTest, TrianglesAreChosenByIndexNotByArea)
{
    // A tiny triangle and a huge one.
    const std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(0.01f, 0, 0), Vector3f(0, 0.01f, 0),
                                            Vector3f(100, 0, 0), Vector3f(200, 0, 0), Vector3f(100, 100, 0)};
    MeshParticleEmitter& emitter = MakeMeshEmitter(MakeMesh(vertices, {0, 1, 2, 3, 4, 5}));
    emitter.m_InterpolateTriangles = true;
    emitter.EmitParticles(10000, 1.0f);
    int small = 0;
    for (const Particle& p : emitter.GetParticleArray())
        small += p.position.x < 1.0f ? 1 : 0;
    EXPECT_NEAR(small / 10000.0, 0.5, 0.02);
}

TEST_F(LegacyMeshEmitterTest, NormalVelocityNeedsNormals)
{
    for (bool normals : {true, false})
    {
        MeshParticleEmitter& emitter = MakeMeshEmitter(MakeMesh(kThree, {0, 1, 2}, 0, normals));
        emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 5.0f;
        emitter.EmitParticles(20, 1.0f);
        for (const Particle& p : emitter.GetParticleArray())
            EXPECT_NEAR(Magnitude(p.velocity - (normals ? Vector3f(0, 0, 5) : Vector3f(0, 0, 0))), 0.0f, 1e-5f);
    }
}

TEST_F(LegacyMeshEmitterTest, LocalSpacePointsAreScaledButNotRotated)
{
    MeshParticleEmitter& emitter = MakeMeshEmitter(MakeMesh({Vector3f(1, 0, 0)}, {0, 0, 0}));
    emitter.useWorldSpace = false;
    emitter.m_Systematic = true;
    Transform& transform = *emitter.GetTransformPtr();
    transform.SetLocalScale(Vector3f(2, 3, 4));
    transform.SetLocalEulerAngles(Vector3f(0, 90, 0));
    transform.SetLocalPosition(Vector3f(50, 0, 0));
    emitter.EmitParticles(1, 1.0f);
    const Vector3f p = emitter.GetParticleArray()[0].position;
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

namespace
{
struct UnusableMeshRow
{
    const char* name;
    std::vector<uint32_t> indices;
    int topology;
    int subMeshIndexCount;  // written over the stored count when >= 0
    bool damageIndex;       // the second index points past the vertices
    bool atEmitter;         // particles start at the emitter (else they are left zero)
};
std::ostream& operator<<(std::ostream& out, const UnusableMeshRow& row) { return out << row.name; }

class LegacyMeshEmitterBadMesh : public LegacyMeshEmitterTest, public ::testing::WithParamInterface<UnusableMeshRow>
{
};
} // namespace

TEST_P(LegacyMeshEmitterBadMesh, ReadsNothingOutsideAndNeverHangs)
{
    const UnusableMeshRow& row = GetParam();
    Mesh* mesh = MakeMesh(kThree, row.indices, row.topology);
    if (row.subMeshIndexCount >= 0)
        const_cast<SubMesh&>(mesh->GetSubMesh(0)).indexCount = uint32_t(row.subMeshIndexCount);
    if (row.damageIndex)
        for (size_t i = 1; i < row.indices.size(); i += 3)
            mesh->GetSubMeshBuffer16(0)[i] = 999;
    MeshParticleEmitter& emitter = MakeMeshEmitter(mesh);
    emitter.m_InterpolateTriangles = true;
    emitter.GetTransformPtr()->SetPosition(Vector3f(7, 0, 0));
    emitter.EmitParticles(20, 1.0f);
    ASSERT_EQ(emitter.GetParticleCount(), 20);
    for (const Particle& p : emitter.GetParticleArray())
        if (row.atEmitter)
            EXPECT_EQ(p.position, Vector3f(7, 0, 0));
        else
            EXPECT_EQ(p.energy, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, LegacyMeshEmitterBadMesh,
    ::testing::Values(UnusableMeshRow{"NoMesh", {}, 0, -1, false, true},
                      UnusableMeshRow{"ListOfTwo", {0, 1, 2}, 0, 2, false, true},
                      UnusableMeshRow{"StripOfTwo", {0, 1, 2}, 1, 2, false, true},
                      UnusableMeshRow{"IndicesPastTheVertices", {0, 1, 2, 0, 2, 1}, 0, -1, true, true},
                      UnusableMeshRow{"DegenerateStrip", {0, 0, 1, 1, 2, 2}, 1, -1, false, false}),
    [](const ::testing::TestParamInfo<UnusableMeshRow>& info) { return std::string(info.param.name); });

#if VOREL_WITH_SCRIPTING_RUNTIME
TEST_F(LegacyMeshEmitterTest, AMeshFiltersMeshReachesTheEmitter)
{
    GameObject& go = MakeObject({"MeshParticleEmitter", "MeshFilter"});
    Mesh* mesh = MakeMesh(kThree, {0, 1, 2});
    Get<MeshFilter>(go).SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_EQ(Get<MeshParticleEmitter>(go).GetMesh().GetInstanceID(), mesh->GetInstanceID());
    // The load path hands it over as well.
    Get<MeshParticleEmitter>(go).SetMesh(PPtr<Mesh>());
    Get<MeshFilter>(go).AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(Get<MeshParticleEmitter>(go).GetMesh().GetInstanceID(), mesh->GetInstanceID());
}
#endif

// ---- the stored form ----

TEST_F(LegacyEmitterTest, TheStoredFieldsComeInOrderAndBadValuesLoadAsWritten)
{
    EllipsoidParticleEmitter& emitter = MakeEllipsoid();
    TypeTree tree;
    TypeTreeTransfer treeTransfer(tree, 0, nullptr, 0);
    emitter.TransferTypeTree(treeTransfer);
    EXPECT_EQ(std::string(tree.type.c_str()), "EllipsoidParticleEmitter");
    const std::vector<std::string> names = ChildNames(tree);
    const std::vector<std::string> tail = {"m_Enabled", "m_Emit", "minSize", "maxSize", "minEnergy", "maxEnergy",
                                           "minEmission", "maxEmission", "worldVelocity", "localVelocity", "rndVelocity",
                                           "emitterVelocityScale", "tangentVelocity", "angularVelocity",
                                           "rndAngularVelocity", "rndRotation", "Simulate in Worldspace?", "m_OneShot",
                                           "m_Ellipsoid", "m_MinEmitterRange"};
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);

    emitter.m_MinEmitterRange = 5.0f;
    emitter.minSize = std::nanf("");
    emitter.maxEnergy = -4.0f;
    BinaryWriteTransfer writer(0);
    emitter.TransferWrite(writer);
    const std::vector<uint8_t> bytes = writer.GetBuffer();
    EllipsoidParticleEmitter& copy = MakeEllipsoid();
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    copy.TransferRead(reader);
    EXPECT_EQ(copy.m_MinEmitterRange, 5.0f);
    EXPECT_TRUE(std::isnan(copy.minSize));
    EXPECT_EQ(copy.maxEnergy, -4.0f);
}
