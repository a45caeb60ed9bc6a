#pragma once

// The sub-emitter module: up to six other particle systems that emit on behalf of this system's
// particles, two at each particle's birth (continuously along its path, for their own duration),
// two on collision and two on death. The references are resolved anew at every use (main thread),
// so a destroyed sub-emitter simply drops out. During the step, birth emission works only on the
// snapshots the system took at the start of the frame, never on the references.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstddef>

class ParticleSystem;
class ParticleSystemParticles;

enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2
};

class SubModule : public ParticleSystemModule
{
public:
    enum { kPerKind = 2, kMaxSubEmitters = 6 };

    SubModule() : ParticleSystemModule(false) {}

    // The systems that resolve, in the order birth, birth1, collision, collision1, death, death1;
    // the count. Main thread.
    int GetSubEmitters(ParticleSystem* out[kMaxSubEmitters]) const;
    int GetBirthEmitters(ParticleSystem* out[kPerKind]) const { return GetEmitters(kSubEmitterBirth, out); }
    int GetCollisionEmitters(ParticleSystem* out[kPerKind]) const { return GetEmitters(kSubEmitterCollision, out); }
    int GetDeathEmitters(ParticleSystem* out[kPerKind]) const { return GetEmitters(kSubEmitterDeath, out); }
    // The systems of one kind (0 birth, 1 collision, 2 death), first slot first; any other kind 0.
    int GetEmitters(int kind, ParticleSystem* out[kPerKind]) const;
    int CountSubEmitters(int kind) const;

    // Birth sub-emission for particles first .. end - 1 over a step of dt: each birth snapshot of
    // the state whose window holds the particle's age less the snapshot's delay asks its parent
    // system for emission; the particle's counter carries the owed fraction.
    void Update(ParticleSystem& system, ParticleSystemParticles& particles, size_t first, size_t end, float dt) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(references[0], "subEmitterBirth");
        transfer.Transfer(references[1], "subEmitterBirth1");
        transfer.Transfer(references[2], "subEmitterCollision");
        transfer.Transfer(references[3], "subEmitterCollision1");
        transfer.Transfer(references[4], "subEmitterDeath");
        transfer.Transfer(references[5], "subEmitterDeath1");
    }
    static const char* GetTypeString() { return "SubModule"; }

    // Slot 2 × kind + i.
    PPtr<ParticleSystem> references[kMaxSubEmitters];
};
