#pragma once

// A script behaviour's custom audio filter: a kit DSP unit whose read callback runs the
// behaviour's "OnAudioFilterRead" (float[] data, int channels) on the kit's mixer thread over
// every block. Made and destroyed on the main thread by the audio module (the behaviour owns it).
// Each filter has its own pinned managed array of exactly one block's floats, made on the main
// thread with the unit: no array is shared between units and no length is ever rewritten.
// Releasing the unit waits for a block in progress (the kit's mixer lock).

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <atomic>
#include <cstdint>

class AudioSource;
class MonoBehaviour;

class ScriptAudioFilter : public AudioCustomFilter
{
public:
    explicit ScriptAudioFilter(MonoBehaviour* behaviour);
    // A source playing the unit as a generator stops completely; then the unit is released.
    ~ScriptAudioFilter() override;

    // The unit, made on demand (a new unit starts bypassed).
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Kit shutdown: the unit is released and forgotten (the array stays).
    void ReleaseDSP();

    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsBusy() const { return m_Busy.load(std::memory_order_acquire); }
    unsigned GetArrayLength() const { return m_ArrayFloats; }

    // The script filter of a unit (its user data), or null for a built-in unit.
    static ScriptAudioFilter* FromDSP(FMOD::DSP* dsp);
    // The kit's read callback (mixer thread).
    static FMOD::RESULT ReadCallback(FMOD::DSP_STATE* state, float* in, float* out, unsigned int length,
                                     int inChannels, int outChannels);

private:
    void CreateDSP();
    void Process(const float* in, float* out, unsigned int length, int channels);

    void* m_Domain;
    FMOD::DSP* m_DSP;
    MonoBehaviour* m_Behaviour;
    std::atomic<bool> m_Busy;
    AudioSource* m_PlayingSource;
    uint32_t m_ArrayHandle; // pinned GC handle, 0: none
    unsigned m_ArrayFloats;
};
