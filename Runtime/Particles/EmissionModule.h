#pragma once

// The emission module: how many particles a simulation step emits, from the rate over the cycle
// (per second, or per unit the emitter moved) with the fraction carried from step to step in the
// state's emissionState, plus up to four bursts at fixed cycle times. Runs inside the system's
// update (a worker job); plain value.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstdint>

enum EmissionType
{
    EmissionTypeTime = 0,
    EmissionTypeDistance = 1
};

class EmissionModule : public ParticleSystemModule
{
public:
    enum { kMaxBursts = 4 };

    EmissionModule();

    // One step from previousTime to time within a cycle of lengthInSec seconds (time < previous
    // means the cycle wrapped): total = rate part + bursts, rateCount = the rate part, which the
    // caller spreads over the step with emissionState[0]. A disabled module gives 0 and leaves
    // emissionState alone.
    void CalculateEmission(float emissionState[2], int& total, int& rateCount, const Vector3f& emitterVelocity,
                           float previousTime, float time, float dt, float lengthInSec);
    // Sum of the bursts in use whose time t has from <= t < to.
    int CountBursts(float from, float to) const;
    // The bursts in use: m_BurstCount, at most 4 (a larger stored count acts as 4).
    int GetBurstCount() const { return burstCount < kMaxBursts ? burstCount : int(kMaxBursts); }

    // A negative rate scalar becomes 0 (curves rebuilt); negative times of bursts in use become 0.
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "EmissionModule"; }

    int32_t type;
    MinMaxCurve rate;
    uint16_t burstParticleCount[kMaxBursts];
    float burstTime[kMaxBursts];
    uint8_t burstCount;
};

template<class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    static const char* const kCountNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
    TransferBase(transfer);
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(rate, "rate");
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstParticleCount[i], kCountNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstTime[i], kTimeNames[i]);
    transfer.Transfer(burstCount, "m_BurstCount");
    transfer.Align();
}
