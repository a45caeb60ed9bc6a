#pragma once

// Class 12: brings the particles of the legacy emitter on the same game object to life. Once per
// emitter update, after the emission, it ages every particle and removes the dead ones, fades
// the colour through five keys over the particle's life, applies force, random force, damping
// and a turn of the velocity about an axis, moves, grows and turns the particle and rebuilds the
// emitter's bounds. With autodestruct armed it destroys its game object once the particles are
// gone for good. Main thread only, inside the emitter update.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Textures/ColorRGBA32Transfer.h"

#include <cstdint>

// The blend of two packed colours by an 8-bit weight: each channel c0 + floor((c1 - c0) x w / 256),
// two channels per multiplication.
inline uint32_t Lerp32(uint32_t c0, uint32_t c1, uint32_t w)
{
    const uint32_t rb = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * w) >> 8)) & 0x00FF00FFu;
    const uint32_t ga = ((c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 >> 8) & 0x00FF00FFu)) * w) & 0xFF00FF00u;
    return rb | ga;
}

// The per-call factors of one animation pass.
struct ParticleAnimationStep
{
    float deltaTime;
    Vector3f forceStep;   // force x dt
    Vector3f randomStep;  // random force x dt
    Vector3f turn;        // rotation axis x dt
    float keep;           // damping ^ dt
    float grow;           // (sizeGrow + 1) ^ dt
    uint32_t keys[5];     // the colour keys from death to birth, packed
    bool animateColor;
};

// The per-particle pass: ages (removing the dead, the last moving into the hole), colours, pushes,
// damps, turns, moves, grows and turns each particle and grows the bounds by it.
void AnimateParticleArray(const ParticleAnimationStep& step, ParticleArray& particles, ParticleEmitterInfo& info,
                          ParticleRandom& generator);

class ParticleAnimator : public Component
{
    VOREL_OBJECT_CLASS(ParticleAnimator, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kColorKeys = 5 };

    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode);

    void UpdateAnimator(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);
    bool ShouldAutodestruct(const ParticleEmitterInfo& info) const;
    void AnimateParticles(ParticleArray& particles, ParticleEmitterInfo& info, float deltaTime);

    // Each channel byte / 255.
    void GetColorAnimation(ColorRGBA* out) const;
    // Each channel clamped to [0, 1], x 255, + 0.5, truncated.
    void SetColorAnimation(const ColorRGBA* colors);
    const ColorRGBA32* GetColorKeys() const { return m_ColorAnimation; }

    // 0 off, 1 armed, 2 armed and particles have been seen.
    int GetAutodestructState() const { return m_Autodestruct; }
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? 1 : 0; }

    // The animator generator (seed 2), returned to its seed at every scene load.
    static ParticleRandom& Generator();
    static void InitializeClass();
    static void CleanupClass();

    Vector3f worldRotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f localRotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rndForce = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f force = Vector3f(0.0f, 0.0f, 0.0f);
    float damping = 1.0f;   // kept in [0, 1] by every transfer; scripts store it as given
    float sizeGrow = 0.0f;
    bool doesAnimateColor = true;
    bool stopSimulation = false;

private:
    void ClampDamping() { damping = damping < 0.0f ? 0.0f : (damping < 1.0f ? damping : 1.0f); }

    ColorRGBA32 m_ColorAnimation[kColorKeys];
    int32_t m_Autodestruct;
};

template<class TransferFunction>
void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kColorKeys] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                                      "colorAnimation[3]", "colorAnimation[4]"};
    Super::Transfer(transfer);
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    for (int i = 0; i < kColorKeys; ++i)
        TransferColorRGBA32(transfer, m_ColorAnimation[i], kKeyNames[i], 0x800u);
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow", 0x800u);
    transfer.Transfer(rndForce, "rndForce", 0x800u);
    transfer.Transfer(force, "force", 0x800u);
    transfer.Transfer(damping, "damping", 0x800u);
    transfer.Transfer(stopSimulation, "stopSimulation", 1u);
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "autodestruct");
    if constexpr (TransferFunction::kIsReading)
        m_Autodestruct = autodestruct ? (m_Autodestruct != 0 ? m_Autodestruct : 1) : 0;
    ClampDamping();
}
