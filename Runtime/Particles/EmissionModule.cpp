#include "Runtime/Particles/EmissionModule.h"

#include <algorithm>
#include <cmath>

EmissionModule::EmissionModule() : ParticleSystemModule(true), type(EmissionTypeTime), burstCount(0)
{
    for (int i = 0; i < kMaxBursts; ++i)
    {
        burstParticleCount[i] = 30;
        burstTime[i] = 0.0f;
    }
}

int EmissionModule::CountBursts(float from, float to) const
{
    int sum = 0;
    for (int i = 0; i < GetBurstCount(); ++i)
        if (burstTime[i] >= from && burstTime[i] < to)
            sum += burstParticleCount[i];
    return sum;
}

void EmissionModule::CalculateEmission(float emissionState[2], int& total, int& rateCount, const Vector3f& emitterVelocity,
                                       float previousTime, float time, float dt, float lengthInSec)
{
    total = rateCount = 0;
    if (!enabled)
        return;
    // The rate is read on its maximum side; a negative rate emits nothing.
    const auto rateAt = [this](float t) { return std::max(rate.Evaluate(t, 1.0f), 0.0f); };
    const float p = std::max(previousTime, 0.0f);
    const float t = std::max(time, 0.0f);
    const bool wrapped = t < p;
    float amount;
    if (type == EmissionTypeDistance)
        amount = Magnitude(emitterVelocity) * dt * rateAt(time / lengthInSec);
    else if (!wrapped)
        amount = (t - p) * rateAt(t / lengthInSec);
    else
        amount = t * rateAt(t / lengthInSec) + (lengthInSec - p) * rateAt(1.0f);
    // No step emits more than the counts can hold (a rate of 1e30 would overflow them).
    const float kMaxAmount = 1.0e8f;
    if (!(amount >= 0.0f))
        amount = 0.0f;
    amount = std::min(amount, kMaxAmount);

    emissionState[0] = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    const float carried = emissionState[1] >= 0.0f && emissionState[1] < 1.0f ? emissionState[1] : 0.0f;
    const float sum = amount + carried;
    const float whole = std::trunc(sum);
    emissionState[1] = sum - whole;
    rateCount = total = int(whole);

    if (type == EmissionTypeDistance)
        return;
    if (!wrapped)
        total += CountBursts(p, t);
    else
        total += CountBursts(0.0f, t) + CountBursts(p, 2.0f * lengthInSec);
}

void EmissionModule::CheckConsistency()
{
    if (rate.GetScalar() < 0.0f)
        rate.SetScalar(0.0f);
    else
        rate.RebuildCaches();
    for (int i = 0; i < GetBurstCount(); ++i)
        burstTime[i] = std::max(burstTime[i], 0.0f);
}
