// The legacy animator (ageing, colour keys, forces, damping, the velocity turn, growth, bounds,
// autodestruct, its stored form) and the world collider over a ray-cast double of one plane.

#include "Runtime/Particles/Tests/Legacy/LegacyParticleTestSupport.h"

#include "Runtime/Objects/Components/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace ParticlesTestSupport;

namespace
{
class LegacyAnimatorTest : public LegacyParticleTest
{
protected:
    // An emitter that emits nothing by itself, with an animator.
    ParticleAnimator& MakeAnimated()
    {
        emitter = &MakeEllipsoid(true);
        emitter->SetEmit(false);
        return Get<ParticleAnimator>(emitter->GetGameObject());
    }
    void Add(Vector3f position, Vector3f velocity, float energy, float startEnergy = -1.0f)
    {
        emitter->Emit3(position, velocity, 1.0f, energy, ColorRGBA32{255, 255, 255, 255}, 0, 0);
        if (startEnergy >= 0.0f)
            emitter->GetParticleArray().back().startEnergy = startEnergy;
    }
    EllipsoidParticleEmitter* emitter = nullptr;
};

class LegacyDamping : public LegacyAnimatorTest, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P(LegacyDamping, HalvesTheVelocityPerSecondWhateverTheFrameRate)
{
    ParticleAnimator& animator = MakeAnimated();
    animator.damping = 0.5f;
    Add(Vector3f(0, 0, 0), Vector3f(8, 0, 0), 100.0f);
    const int hertz = GetParam();
    for (int i = 0; i < hertz; ++i)
        Step(1.0f / float(hertz));
    EXPECT_NEAR(emitter->GetParticleArray()[0].velocity.x / 4.0f, 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rates, LegacyDamping, ::testing::Values(30, 60, 200));

TEST(LegacyColorBlend, Lerp32FallsOneShortRisingAndReachesFalling)
{
    for (uint32_t shift : {0u, 8u, 16u, 24u})
    {
        EXPECT_EQ(Lerp32(0u, 0xFFu << shift, 255), 254u << shift) << shift;
        EXPECT_EQ(Lerp32(0xFFu << shift, 0u, 255), 0u) << shift;
        EXPECT_EQ(Lerp32(0x10u << shift, 0x30u << shift, 128), 0x20u << shift) << shift;
    }
    // All four channels at once, rising and falling together.
    EXPECT_EQ(Lerp32(0x00FF00FFu, 0xFF00FF00u, 255), 0xFE00FE00u);
    EXPECT_EQ(Lerp32(0xFF00FF00u, 0x00FF00FFu, 255), 0x00FE00FEu);
}

TEST_F(LegacyAnimatorTest, DefaultKeysFadeInAndOut)
{
    MakeAnimated();
    const float dt = 0.01f;
    Add(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f + dt, 10.0f);  // newborn
    Add(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 5.0f + dt, 10.0f);   // half its life
    Add(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.02f + dt, 10.0f);  // near death
    Step(dt);
    const ParticleArray& p = emitter->GetParticleArray();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0].color.a, 10, 1);
    EXPECT_EQ(p[1].color.a, 255);
    EXPECT_NEAR(p[2].color.a, 10, 2);
}

TEST_F(LegacyAnimatorTest, ANewParticleSurvivesItsFirstAgeing)
{
    ParticleAnimator& animator = MakeAnimated();
    (void)animator;
    emitter->SetEmit(true);
    emitter->SetOneShot(true);
    emitter->minEmission = emitter->maxEmission = 1.0f;
    emitter->minEnergy = emitter->maxEnergy = 0.5f;
    Step(0.02f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    EXPECT_FLOAT_EQ(emitter->GetParticleArray()[0].energy, 0.5f + 0.001f);
}

TEST_F(LegacyAnimatorTest, TheMovedParticleIsAgedInTheSamePass)
{
    MakeAnimated();
    Add(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 0.5f);
    Add(Vector3f(2, 0, 0), Vector3f(0, 0, 0), 0.01f);
    Add(Vector3f(3, 0, 0), Vector3f(0, 0, 0), 0.5f);
    Step(0.02f);
    const ParticleArray& p = emitter->GetParticleArray();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].position.x, 3.0f);
    EXPECT_FLOAT_EQ(p[1].energy, 0.48f);
    EXPECT_FLOAT_EQ(p[0].energy, 0.48f);
}

TEST_F(LegacyAnimatorTest, StopSimulationFreezesParticlesAndBounds)
{
    ParticleAnimator& animator = MakeAnimated();
    animator.force = Vector3f(0, 5, 0);
    Add(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 5.0f, 5.0f);
    Step(0.1f);
    animator.stopSimulation = true;
    const Particle before = emitter->GetParticleArray()[0];
    const Vector3f lo = emitter->GetInfo().boundsMin, hi = emitter->GetInfo().boundsMax;
    Step(0.1f);
    const Particle& after = emitter->GetParticleArray()[0];
    EXPECT_EQ(after.energy, before.energy);
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.color.a, before.color.a);
    EXPECT_EQ(emitter->GetInfo().boundsMin, lo);
    EXPECT_EQ(emitter->GetInfo().boundsMax, hi);
}

TEST_F(LegacyAnimatorTest, TheScriptSetterRearmsAutodestruct)
{
    ParticleAnimator& animator = MakeAnimated();
    animator.SetAutodestruct(true);
    Add(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 5.0f);
    Step(0.02f);
    EXPECT_EQ(animator.GetAutodestructState(), 2);
    animator.SetAutodestruct(true);
    EXPECT_EQ(animator.GetAutodestructState(), 1);
}

TEST_F(LegacyAnimatorTest, ALocalAxisTurnsVelocitiesAboutOneRadianPerSecond)
{
    ParticleAnimator& animator = MakeAnimated();
    emitter->useWorldSpace = false;
    emitter->GetTransformPtr()->SetLocalEulerAngles(Vector3f(0, 0, 90));  // world axes must not matter
    animator.localRotationAxis = Vector3f(0, 1, 0);
    Add(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100.0f);
    for (int i = 0; i < 100; ++i)
        Step(0.01f);
    const Vector3f v = emitter->GetParticleArray()[0].velocity;
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::atan2(-v.z, v.x), 1.0f, 0.01f);
}

TEST_F(LegacyAnimatorTest, TheLargestSizeFollowsGrowthOverTheLongestLife)
{
    ParticleAnimator& animator = MakeAnimated();
    emitter->maxSize = 2.0f;
    emitter->maxEnergy = 3.0f;
    Add(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 5.0f);
    for (float grow : {0.0f, 0.5f, -0.5f})
    {
        animator.sizeGrow = grow;
        Step(0.02f);
        EXPECT_FLOAT_EQ(emitter->GetInfo().maxParticleSize, grow >= 0.0f ? 2.0f * std::pow(grow + 1.0f, 3.0f) : 2.0f);
    }
}

TEST_F(LegacyAnimatorTest, TransfersClampDampingButWriteItAsSet)
{
    ParticleAnimator& animator = MakeAnimated();
    for (float stored : {-0.5f, 2.0f})
    {
        animator.damping = stored;
        const std::vector<uint8_t> bytes = WriteValue(animator);
        EXPECT_EQ(animator.damping, stored < 0.0f ? 0.0f : 1.0f);
        animator.damping = 0.25f;
        animator.SetAutodestruct(false);
        ReadValue(animator, bytes);
        EXPECT_EQ(animator.damping, stored < 0.0f ? 0.0f : 1.0f);
    }
    // "autodestruct" reads true as armed, keeping a state already past arming.
    animator.SetAutodestruct(true);
    const std::vector<uint8_t> armed = WriteValue(animator);
    animator.SetAutodestruct(false);
    ReadValue(animator, armed);
    EXPECT_EQ(animator.GetAutodestructState(), 1);
}

TEST_F(LegacyAnimatorTest, ColourAnimationKeysConvertAndClamp)
{
    ParticleAnimator& animator = MakeAnimated();
    const ColorRGBA in[5] = {ColorRGBA(1.5f, 0.5f, -1.0f, 1.0f), ColorRGBA(0, 0, 0, 0), ColorRGBA(1, 1, 1, 1),
                             ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f), ColorRGBA(0, 0, 0, 1)};
    animator.SetColorAnimation(in);
    EXPECT_EQ(animator.GetColorKeys()[0].r, 255);
    EXPECT_EQ(animator.GetColorKeys()[0].g, 128);
    EXPECT_EQ(animator.GetColorKeys()[0].b, 0);
    ColorRGBA out[5];
    animator.GetColorAnimation(out);
    EXPECT_EQ(out[3], ColorRGBA(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f));
}

// ---- the world collider ----

namespace
{
class LegacyColliderTest : public LegacyParticleTest
{
protected:
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        ground = &MakeObject({}, "Ground");
        plane.colliderInstanceID = ground->GetInstanceID();
        SetPhysXRaycast(&plane);
        GameObject& go = MakeObject({"EllipsoidParticleEmitter", "WorldParticleCollider"}, "Sparks");
        emitter = &Get<EllipsoidParticleEmitter>(go);
        emitter->SetEmit(false);
        collider = &Get<WorldParticleCollider>(go);
    }
    // A particle that has just gone through the ground (the ray covers its last step).
    void Falling(float speed = 10.0f, float energy = 5.0f, float size = 0.2f, Vector3f across = Vector3f(0, 0, 0))
    {
        emitter->Emit3(Vector3f(0, -0.05f, 0), Vector3f(0, -speed, 0) + across, size, energy, ColorRGBA32{255, 255, 255, 255}, 0, 0);
    }
    PlaneRaycast plane;
    GameObject* ground = nullptr;
    EllipsoidParticleEmitter* emitter = nullptr;
    WorldParticleCollider* collider = nullptr;
};

std::vector<std::pair<int, int>>& Received()
{
    static std::vector<std::pair<int, int>> received;
    return received;
}
void Record(GameObject& to, GameObject& other) { Received().push_back({to.GetInstanceID(), other.GetInstanceID()}); }
} // namespace

TEST_F(LegacyColliderTest, BouncesReflectScaleAndPushOutOfTheSurface)
{
    collider->m_BounceFactor = 1.0f;
    Falling(10.0f, 5.0f, 0.2f, Vector3f(2, 0, 0));
    Step(0.02f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    const Particle& p = emitter->GetParticleArray()[0];
    EXPECT_EQ(p.velocity, Vector3f(2, 10, 0));
    EXPECT_NEAR(p.position.y, 0.51f * 0.2f, 1e-6f);
    EXPECT_GE(emitter->GetInfo().boundsMax.y, p.position.y);

    // Bounce 0 stops it on the surface; any positive kill speed then removes it.
    emitter->ClearParticles();
    collider->m_BounceFactor = 0.0f;
    Falling();
    Step(0.02f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    EXPECT_EQ(emitter->GetParticleArray()[0].velocity, Vector3f(0, 0, 0));
    emitter->ClearParticles();
    collider->m_MinKillVelocity = 0.001f;
    Falling();
    Step(0.02f);
    EXPECT_EQ(emitter->GetParticleCount(), 0);
}

TEST_F(LegacyColliderTest, EnergyLossAboveTheRemainingEnergyRemovesAtTheFirstBounce)
{
    collider->m_CollisionEnergyLoss = 1.0f;
    Falling(10.0f, 0.9f);
    Falling(10.0f, 3.0f);
    Step(0.02f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    EXPECT_FLOAT_EQ(emitter->GetParticleArray()[0].energy, 2.0f);
}

TEST_F(LegacyColliderTest, BothObjectsHearOfEveryBounceTheParticlesFirst)
{
    collider->m_SendCollisionMessage = true;
    Received().clear();
    ScopedCollisionListener listener(&Record);
    Falling();
    Falling();
    emitter->Emit3(Vector3f(0, 5, 0), Vector3f(0, 1, 0), 0.2f, 5.0f, ColorRGBA32{255, 255, 255, 255}, 0, 0);  // no hit
    Step(0.02f);
    const int sparks = emitter->GetGameObject().GetInstanceID(), wall = ground->GetInstanceID();
    const std::vector<std::pair<int, int>> expected = {{sparks, wall}, {wall, sparks}, {sparks, wall}, {wall, sparks}};
    EXPECT_EQ(Received(), expected);
}

namespace
{
int s_ClearedEmitter = 0;
void ClearOnHit(GameObject& to, GameObject&)
{
    if (auto* emitter = static_cast<ParticleEmitter*>(to.QueryComponentByDerivedClass(ClassID::ParticleEmitter)))
        emitter->ClearParticles();
    else if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(s_ClearedEmitter))
        DestroyObjectImmediate(go, false);
}
} // namespace

TEST_F(LegacyColliderTest, HandlersThatClearOrDestroyRunAfterThePass)
{
    collider->m_SendCollisionMessage = true;
    ScopedCollisionListener listener(&ClearOnHit);
    for (int i = 0; i < 5; ++i)
        Falling();
    s_ClearedEmitter = emitter->GetGameObject().GetInstanceID();
    // The particle object's handler clears the particles; the ground's destroys the particle
    // object: the pass has finished with the array by then, and the remaining messages are skipped.
    Step(0.02f);
    EXPECT_FALSE(Alive(s_ClearedEmitter));
}

TEST_F(LegacyColliderTest, ALocalSpaceEmitterCollidesWithoutItsScale)
{
    emitter->useWorldSpace = false;
    collider->m_BounceFactor = 1.0f;
    Transform& transform = *emitter->GetTransformPtr();
    transform.SetLocalScale(Vector3f(10, 10, 10));
    transform.SetLocalPosition(Vector3f(0, 1, 0));
    // Local (0, -1.05, 0) is world (0, -0.05, 0) when the scale is left out.
    emitter->Emit3(Vector3f(0, -1.05f, 0), Vector3f(0, -10, 0), 0.2f, 5.0f, ColorRGBA32{255, 255, 255, 255}, 0, 0);
    Step(0.02f);
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    EXPECT_NEAR(emitter->GetParticleArray()[0].position.y, 0.51f * 0.2f - 1.0f, 1e-5f);
    EXPECT_EQ(emitter->GetParticleArray()[0].velocity, Vector3f(0, 10, 0));
}

TEST_F(LegacyColliderTest, WithoutARaycastServiceParticlesFlyOn)
{
    SetPhysXRaycast(nullptr);
    Falling();
    Step(0.02f);
    EXPECT_EQ(emitter->GetParticleArray()[0].velocity, Vector3f(0, -10, 0));
    EXPECT_EQ(plane.casts, 0);
}

// ---- the game's tile effect: a one-shot burst that cleans up after itself ----

namespace
{
class LegacyEffectTest : public LegacyParticleTest
{
};
} // namespace

TEST_F(LegacyEffectTest, AnInstantiatedBurstAppearsAgesDiesAndLeaves)
{
    SetIsWorldPlaying(true);
    // The template stands in for the prefab: inactive, so only its clone runs.
#if VOREL_WITH_SCRIPTING_RUNTIME
    GameObject& prefab = MakeObject({"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"}, "Explosion");
#else
    GameObject& prefab = MakeObject({"EllipsoidParticleEmitter", "ParticleAnimator"}, "Explosion");
#endif
    prefab.Activate(false);
    EllipsoidParticleEmitter& source = Get<EllipsoidParticleEmitter>(prefab);
    source.SetOneShot(true);
    source.minEmission = source.maxEmission = 20.0f;
    source.minEnergy = source.maxEnergy = 0.5f;
    source.rndVelocity = Vector3f(2, 2, 2);
    Get<ParticleAnimator>(prefab).SetAutodestruct(true);

    GameObject* effect = static_cast<GameObject*>(Internal_InstantiateSingle(prefab, Vector3f(3, 4, 5), Quaternionf::identity));
    ASSERT_NE(effect, nullptr);
    const int effectID = effect->GetInstanceID();
    effect->Activate(true);
    EllipsoidParticleEmitter& emitter = Get<EllipsoidParticleEmitter>(*effect);
    const float dt = 0.02f;
    Step(dt);
    EXPECT_EQ(emitter.GetParticleCount(), 20);
    int frames = 1, most = 20;
    while (Alive(effectID) && frames < 100)
    {
        Step(dt);
        RunDelayedCalls();
        ++frames;
        if (Alive(effectID))
            most = std::max(most, Get<EllipsoidParticleEmitter>(*effect).GetParticleCount());
    }
    EXPECT_EQ(most, 20);  // one burst, never a second
    EXPECT_FALSE(Alive(effectID));
    // A new particle's energy is its life + dt + 0.001: gone within that many frames plus two.
    EXPECT_LE(frames, int((0.5f + dt + 0.001f) / dt) + 2);
    std::vector<Object*> emitters;
    FindObjectsOfClassID(ClassID::EllipsoidParticleEmitter, &emitters, false);
    ASSERT_EQ(emitters.size(), 1u);  // the template's alone
    EXPECT_EQ(emitters[0], &source);
}
