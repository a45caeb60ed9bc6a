#pragma once

// The built-in audio filters: AudioFilter (181, abstract) keeps a kit DSP unit of one fixed type,
// made on first use; each of the six filters keeps its parameters, clamps them in
// CheckConsistency (after loads and edits) and hands them to the unit by index in Update. Script
// setters store the value unclamped and call Update (the kit clamps what it receives). The unit
// is bypassed while the filter is disabled; the audio source or listener of the game object
// places it in a group. Main thread only.

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"

#include <vector>

class AudioFilter : public Behaviour
{
    VOREL_OBJECT_CLASS(AudioFilter, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // The DSP type of a filter without a unit.
    static const int kNoDSP = 0x10000;

    AudioFilter(MemoryLabel label, ObjectCreationMode mode, int dspType = kNoDSP)
        : Behaviour(label, mode), m_DSPType(dspType), m_DSP(nullptr)
    {
    }
    ~AudioFilter() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    // Hands the parameters to the unit (nothing without one).
    void Update() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    // The unit, made on demand (null without a started kit or when the kit refuses).
    FMOD::DSP* GetDSP();
    FMOD::DSP* GetExistingDSP() const { return m_DSP; }
    // Destruction and kit shutdown: the unit is released and forgotten.
    void ReleaseDSP();
    int GetDSPType() const { return m_DSPType; }

protected:
    void CreateDSP();
    void SetParameter(int index, float value);

    int m_DSPType;
    FMOD::DSP* m_DSP;
};

// A float field with its script setter: store, then hand the parameters on.
#define VOREL_FILTER_FIELD(Name, Member)                                                                \
    float Get##Name() const { return Member; }                                                          \
    void Set##Name(float value)                                                                         \
    {                                                                                                   \
        Member = value;                                                                                 \
        Update();                                                                                       \
    }

class AudioLowPassFilter : public AudioFilter
{
    VOREL_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioLowPassFilter(MemoryLabel label, ObjectCreationMode mode)
        : AudioFilter(label, mode, FMOD::DSP_TYPE_LOWPASS), m_CutoffFrequency(5000.0f), m_LowpassResonanceQ(1.0f)
    {
    }
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    VOREL_FILTER_FIELD(CutoffFrequency, m_CutoffFrequency)
    VOREL_FILTER_FIELD(LowpassResonanceQ, m_LowpassResonanceQ)
    // The low-pass level over distance / the source's max distance.
    AnimationCurve& GetCustomLowpassLevelCurve() { return m_LowpassLevelCustomCurve; }

private:
    AnimationCurve m_LowpassLevelCustomCurve;
    float m_CutoffFrequency;
    float m_LowpassResonanceQ;
};

class AudioHighPassFilter : public AudioFilter
{
    VOREL_OBJECT_CLASS(AudioHighPassFilter, AudioFilter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioHighPassFilter(MemoryLabel label, ObjectCreationMode mode)
        : AudioFilter(label, mode, FMOD::DSP_TYPE_HIGHPASS), m_CutoffFrequency(5000.0f), m_HighpassResonanceQ(1.0f)
    {
    }
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    VOREL_FILTER_FIELD(CutoffFrequency, m_CutoffFrequency)
    VOREL_FILTER_FIELD(HighpassResonanceQ, m_HighpassResonanceQ)

private:
    float m_CutoffFrequency;
    float m_HighpassResonanceQ;
};

class AudioEchoFilter : public AudioFilter
{
    VOREL_OBJECT_CLASS(AudioEchoFilter, AudioFilter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioEchoFilter(MemoryLabel label, ObjectCreationMode mode)
        : AudioFilter(label, mode, FMOD::DSP_TYPE_ECHO), m_Delay(500), m_DecayRatio(0.5f), m_DryMix(1.0f), m_WetMix(1.0f)
    {
    }
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    unsigned GetDelay() const { return m_Delay; }
    void SetDelay(unsigned delay)
    {
        m_Delay = delay;
        Update();
    }
    VOREL_FILTER_FIELD(DecayRatio, m_DecayRatio)
    VOREL_FILTER_FIELD(DryMix, m_DryMix)
    VOREL_FILTER_FIELD(WetMix, m_WetMix)

private:
    unsigned m_Delay; // ms
    float m_DecayRatio;
    float m_DryMix;
    float m_WetMix;
};

class AudioChorusFilter : public AudioFilter
{
    VOREL_OBJECT_CLASS(AudioChorusFilter, AudioFilter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioChorusFilter(MemoryLabel label, ObjectCreationMode mode)
        : AudioFilter(label, mode, FMOD::DSP_TYPE_CHORUS), m_DryMix(0.5f), m_WetMix1(0.5f), m_WetMix2(0.5f),
          m_WetMix3(0.5f), m_Delay(40.0f), m_Rate(0.8f), m_Depth(0.03f)
    {
    }
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    VOREL_FILTER_FIELD(DryMix, m_DryMix)
    VOREL_FILTER_FIELD(WetMix1, m_WetMix1)
    VOREL_FILTER_FIELD(WetMix2, m_WetMix2)
    VOREL_FILTER_FIELD(WetMix3, m_WetMix3)
    VOREL_FILTER_FIELD(Delay, m_Delay)
    VOREL_FILTER_FIELD(Rate, m_Rate)
    VOREL_FILTER_FIELD(Depth, m_Depth)
    // The script property "feedback": reads 0, ignores writes.
    float GetFeedback() const { return 0.0f; }
    void SetFeedback(float) {}

private:
    float m_DryMix;
    float m_WetMix1;
    float m_WetMix2;
    float m_WetMix3;
    float m_Delay; // ms
    float m_Rate;  // Hz
    float m_Depth;
};

class AudioDistortionFilter : public AudioFilter
{
    VOREL_OBJECT_CLASS(AudioDistortionFilter, AudioFilter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    AudioDistortionFilter(MemoryLabel label, ObjectCreationMode mode)
        : AudioFilter(label, mode, FMOD::DSP_TYPE_DISTORTION), m_DistortionLevel(0.5f)
    {
    }
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    VOREL_FILTER_FIELD(DistortionLevel, m_DistortionLevel)

private:
    float m_DistortionLevel;
};

// The SFX reverb. Presets 0 to 26 copy their record of the reverb preset table into the fields
// before the parameters go out (the dry level, room roll-off and reflections delay are kept);
// any other preset (27 is the user's) leaves the fields as they are.
class AudioReverbFilter : public AudioFilter
{
    VOREL_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static const int kUserPreset = 27;

    AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void SetPreset(int preset);
    int GetPreset() const { return m_ReverbPreset; }
    VOREL_FILTER_FIELD(DryLevel, m_DryLevel)
    VOREL_FILTER_FIELD(Room, m_Room)
    VOREL_FILTER_FIELD(RoomHF, m_RoomHF)
    VOREL_FILTER_FIELD(RoomRolloff, m_RoomRolloff)
    VOREL_FILTER_FIELD(DecayTime, m_DecayTime)
    VOREL_FILTER_FIELD(DecayHFRatio, m_DecayHFRatio)
    VOREL_FILTER_FIELD(ReflectionsLevel, m_ReflectionsLevel)
    VOREL_FILTER_FIELD(ReflectionsDelay, m_ReflectionsDelay)
    VOREL_FILTER_FIELD(ReverbLevel, m_ReverbLevel)
    VOREL_FILTER_FIELD(ReverbDelay, m_ReverbDelay)
    VOREL_FILTER_FIELD(Diffusion, m_Diffusion)
    VOREL_FILTER_FIELD(Density, m_Density)
    VOREL_FILTER_FIELD(HFReference, m_HFReference)
    VOREL_FILTER_FIELD(RoomLF, m_RoomLF)
    VOREL_FILTER_FIELD(LFReference, m_LFReference)

private:
    void LoadPresetValues();

    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReflectionsDelay;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    int m_ReverbPreset;
};

#undef VOREL_FILTER_FIELD

class GameObject;
// The DSP units of a game object's filters in component order: a built-in filter's unit (made on
// demand), a script behaviour's custom filter unit (made on demand when `create` is set, only an
// existing one otherwise). Units that do not exist are skipped; answers whether any was found.
bool CollectAudioFilterDSPs(GameObject& gameObject, bool create, std::vector<FMOD::DSP*>* units);
// Kit shutdown: releases the units of the game object's built-in and script filters.
void ReleaseAudioFilterDSPs(GameObject& gameObject);

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}
