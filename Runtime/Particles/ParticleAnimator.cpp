#include "Runtime/Particles/ParticleAnimator.h"

#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/ImagePixel.h"

#include <cmath>
#include <cstring>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)
VOREL_IMPLEMENT_CLASS(ParticleAnimator, &ParticleAnimator::InitializeClass, nullptr, &ParticleAnimator::CleanupClass)

namespace
{
void ReseedAnimatorGenerator() { ParticleAnimator::Generator().SetSeed(2); }

uint32_t Pack(ColorRGBA32 c)
{
    uint32_t word;
    std::memcpy(&word, &c, 4);
    return word;
}

ColorRGBA32 Unpack(uint32_t word)
{
    ColorRGBA32 c;
    std::memcpy(&c, &word, 4);
    return c;
}
} // namespace

ParticleRandom& ParticleAnimator::Generator()
{
    static ParticleRandom generator(2);
    return generator;
}

void ParticleAnimator::InitializeClass()
{
    ReseedAnimatorGenerator();
    CallbackSlots::Add(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedAnimatorGenerator);
}

void ParticleAnimator::CleanupClass()
{
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedAnimatorGenerator);
}

ParticleAnimator::ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Autodestruct(0)
{
    const uint8_t alpha[kColorKeys] = {10, 180, 255, 180, 10};
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = ColorRGBA32{255, 255, 255, alpha[i]};
}

void ParticleAnimator::GetColorAnimation(ColorRGBA* out) const
{
    for (int i = 0; i < kColorKeys; ++i)
    {
        const ColorRGBA32 c = m_ColorAnimation[i];
        out[i] = ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void ParticleAnimator::SetColorAnimation(const ColorRGBA* colors)
{
    for (int i = 0; i < kColorKeys; ++i)
        m_ColorAnimation[i] = ToColorRGBA32(colors[i]);
}

bool ParticleAnimator::ShouldAutodestruct(const ParticleEmitterInfo& info) const
{
    return m_Autodestruct != 0 && IsWorldPlaying() && (m_Autodestruct == 2 || (info.hadEverEmitted && !info.isEmitting));
}

void ParticleAnimator::UpdateAnimator(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    if (particles.empty())
    {
        // Due at the delayed-call manager's next run, outside the emitter walk.
        if (ShouldAutodestruct(info) && GetDelayedCallManagerPtr() != nullptr)
            if (GameObject* gameObject = GetGameObjectPtr())
                DestroyObjectDelayed(gameObject, -100.0f);
        return;
    }
    if (m_Autodestruct == 1)
        m_Autodestruct = 2;
    if (stopSimulation)
        return;
    info.ClearBounds();
    AnimateParticles(particles, info, deltaTime);
    info.maxParticleSize = info.maxEmitterParticleSize;
    if (sizeGrow >= 0.0f)
        info.maxParticleSize *= std::pow(sizeGrow + 1.0f, info.maxEnergy);
}

void ParticleAnimator::AnimateParticles(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime)
{
    const float dt = deltaTime;
    ParticleAnimationStep step;
    step.deltaTime = dt;
    step.forceStep = force * dt;
    step.randomStep = rndForce * dt;
    Vector3f axis;
    const Transform* transform = GetTransformPtr();
    if (info.useWorldSpace)
        axis = worldRotationAxis + (transform != nullptr ? transform->TransformDirection(localRotationAxis) : localRotationAxis);
    else
        axis = localRotationAxis + (transform != nullptr ? transform->InverseTransformDirection(worldRotationAxis) : worldRotationAxis);
    step.turn = axis * dt;
    // Negative bases of the two powers would give NaN: they stop at 0 (the stored values stay).
    step.keep = std::pow(damping > 0.0f ? damping : 0.0f, dt);
    step.grow = std::pow(sizeGrow + 1.0f > 0.0f ? sizeGrow + 1.0f : 0.0f, dt);
    for (int i = 0; i < kColorKeys; ++i)
        step.keys[i] = Pack(m_ColorAnimation[kColorKeys - 1 - i]);
    step.animateColor = doesAnimateColor;
    AnimateParticleArray(step, particles, info, Generator());
}

void AnimateParticleArray(const ParticleAnimationStep& step, ParticleArray& particles, ParticleEmitterInfo& info,
                          ParticleRandom& generator)
{
    const float dt = step.deltaTime;
    const Vector3f forceStep = step.forceStep, randomStep = step.randomStep, turn = step.turn;
    const float keep = step.keep, grow = step.grow;
    const bool animateColor = step.animateColor;
    uint32_t keys[ParticleAnimator::kColorKeys];
    std::memcpy(keys, step.keys, sizeof(keys));
    const float limit = 4.0f - 0.00001f;
    // Locals for the generator and the bounds: the build does not assume strict aliasing, so
    // stores through the particles would otherwise reload them every step.
    ParticleRandom random = generator;
    Vector3f lo = info.boundsMin, hi = info.boundsMax;
    size_t count = particles.size();
    Particle* data = particles.data();
    for (size_t i = 0; i < count;)
    {
        Particle& p = data[i];
        p.energy -= dt;
        if (!(p.energy > 0.0f))
        {
            p = data[count - 1];
            --count;
            continue;
        }
        __builtin_prefetch(data + i + 8);
        __builtin_prefetch(data + count - 1);
        if (animateColor)
        {
            // NaN and negative quotients (a start energy below 0) take the first key's stretch ends.
            float s = p.energy * 4.0f / p.startEnergy;
            s = s < limit ? (s > 0.0f ? s : 0.0f) : limit;
            const int k = int(s);
            const uint32_t w = uint32_t((s - float(k)) * 255.0f + 0.5f);
            p.color = Unpack(Lerp32(keys[k], keys[k + 1], w));
        }
        const float vx = random.GetFloat(), vy = random.GetFloat(), vz = random.GetFloat();
        const Vector3f r(randomStep.x * (1.0f - vx) - randomStep.x * vx, randomStep.y * (1.0f - vy) - randomStep.y * vy,
                         randomStep.z * (1.0f - vz) - randomStep.z * vz);
        const Vector3f v((forceStep.x + keep * p.velocity.x) + r.x, (forceStep.y + keep * p.velocity.y) + r.y,
                         (forceStep.z + keep * p.velocity.z) + r.z);
        const Vector3f turned(v.x + (turn.y * v.z - turn.z * v.y), v.y + (turn.z * v.x - turn.x * v.z),
                              v.z + (turn.x * v.y - turn.y * v.x));
        p.velocity = turned;
        const Vector3f position = p.position + turned * dt;
        p.position = position;
        p.size *= grow;
        lo = Vector3f(position.x < lo.x ? position.x : lo.x, position.y < lo.y ? position.y : lo.y,
                      position.z < lo.z ? position.z : lo.z);
        hi = Vector3f(position.x > hi.x ? position.x : hi.x, position.y > hi.y ? position.y : hi.y,
                      position.z > hi.z ? position.z : hi.z);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    particles.resize_uninitialized(count);
    info.boundsMin = lo;
    info.boundsMax = hi;
    generator = random;
}
