#include "Runtime/Particles/SubModule.h"

#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>

int SubModule::GetEmitters(int kind, ParticleSystem* out[kPerKind]) const
{
    if (kind < kSubEmitterBirth || kind > kSubEmitterDeath)
        return 0;
    int count = 0;
    for (int i = 0; i < kPerKind; ++i)
        if (ParticleSystem* system = references[kind * kPerKind + i].Get())
            out[count++] = system;
    return count;
}

int SubModule::GetSubEmitters(ParticleSystem* out[kMaxSubEmitters]) const
{
    int count = 0;
    for (int kind = kSubEmitterBirth; kind <= kSubEmitterDeath; ++kind)
        count += GetEmitters(kind, out + count);
    return count;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* systems[kPerKind];
    return GetEmitters(kind, systems);
}

void SubModule::Update(ParticleSystem& system, ParticleSystemParticles& particles, size_t first, size_t end, float dt) const
{
    ParticleSystemState& state = system.state;
    end = std::min(end, particles.GetCount());
    for (int i = 0; i < state.subEmittersBirthCount; ++i)
    {
        SubEmitterSnapshot& snapshot = state.subEmittersBirth[i];
        const float delay = snapshot.startDelay;
        const float window = snapshot.maxEmissionTime;
        float* counter = i < particles.GetSubEmitCounterCount() ? particles.subEmitCounter[i].data() : nullptr;
        for (size_t k = first; k < end && k < particles.GetCount(); ++k)
        {
            const float t = std::max(particles.startLifetime[k] - particles.lifetime[k] - dt, 0.0f) - delay;
            if (!(t >= 0.0f && t < window))
                continue;
            float emissionState[2] = {0.0f, counter != nullptr ? counter[k] : 0.0f};
            system.RequestSubEmission(emissionState, snapshot, particles, kSubEmitterBirth, i, k, t, dt, window);
            if (counter != nullptr)
                counter[k] = emissionState[1];
        }
    }
}
