#include "Runtime/Audio/AudioFilters.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/ScriptAudioFilter.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <cmath>

namespace
{
// NaN takes the low limit; infinities the nearer one.
float ClampField(float value, float low, float high)
{
    return std::isnan(value) ? low : std::min(std::max(value, low), high);
}

void LogFilterKitError(FMOD::RESULT result, int instanceID)
{
    if (result != FMOD::OK)
        VOREL_ERROR_OBJECT(FMOD::ErrorString(result), instanceID);
}
} // namespace

// ---- AudioFilter -----------------------------------------------------------------------------

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

void AudioFilter::CreateDSP()
{
    if (m_DSP || m_DSPType == kNoDSP)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetStartedSystem() : nullptr;
    if (!system)
        return;
    FMOD::DSP* dsp = nullptr;
    const FMOD::RESULT result = system->createDSPByType(FMOD::DSP_TYPE(m_DSPType), &dsp);
    if (result != FMOD::OK)
    {
        LogFilterKitError(result, GetInstanceID());
        return;
    }
    m_DSP = dsp;
    m_DSP->setBypass(!GetEnabled());
    // A unit made again after a kit restart starts from the filter's parameters, not the kit's.
    Update();
}

FMOD::DSP* AudioFilter::GetDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (!m_DSP)
        return;
    LogFilterKitError(m_DSP->release(), GetInstanceID());
    m_DSP = nullptr;
}

void AudioFilter::SetParameter(int index, float value)
{
    if (m_DSP)
        m_DSP->setParameter(index, value);
}

void AudioFilter::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    Update();
}

void AudioFilter::AddToManager()
{
    CreateDSP();
    Update();
    if (m_DSP)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP)
        m_DSP->setBypass(true);
}

bool CollectAudioFilterDSPs(GameObject& gameObject, bool create, std::vector<FMOD::DSP*>* units)
{
    if (units)
        units->clear();
    // While the game object is destroyed its components go one by one: none is asked.
    if (gameObject.IsBeingDestroyed())
        return false;
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (!component)
            continue;
        if (component->IsDerivedFromClassID(ClassID::AudioFilter))
            dsp = static_cast<AudioFilter*>(component)->GetDSP();
        else if (component->IsDerivedFromClassID(ClassID::MonoBehaviour))
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
            dsp = create ? behaviour->GetAudioCustomFilter() : behaviour->GetAudioCustomFilterOwner();
        }
        if (!dsp)
            continue;
        found = true;
        if (units)
            units->push_back(dsp);
    }
    return found;
}

void ReleaseAudioFilterDSPs(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component)
            continue;
        if (component->IsDerivedFromClassID(ClassID::AudioFilter))
            static_cast<AudioFilter*>(component)->ReleaseDSP();
        else if (component->IsDerivedFromClassID(ClassID::MonoBehaviour))
            if (ScriptAudioFilter* filter = ScriptAudioFilter::FromDSP(static_cast<MonoBehaviour*>(component)->GetAudioCustomFilterOwner()))
                filter->ReleaseDSP();
    }
}

// ---- Low-pass and high-pass ------------------------------------------------------------------

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampField(m_CutoffFrequency, 10.0f, 22000.0f);
    m_LowpassResonanceQ = ClampField(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
    {
        const Keyframe key(0.0f, 1.0f - m_CutoffFrequency / 22000.0f);
        m_LowpassLevelCustomCurve.Assign(&key, 1, 2, 2);
    }
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_LowpassLevelCustomCurve.Assign(nullptr, 0, 2, 2);
    CheckConsistency();
}

void AudioLowPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_LowpassResonanceQ);
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampField(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampField(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::Update()
{
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

// ---- Echo, chorus, distortion ----------------------------------------------------------------

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored unsigned, compared as signed: a negative value read from a file is raised to 10.
    m_Delay = unsigned(std::min(std::max(int(m_Delay), 10), 5000));
    m_DecayRatio = ClampField(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = ClampField(m_WetMix, 0.0f, 1.0f);
    m_DryMix = ClampField(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = m_DryMix = 1.0f;
}

void AudioEchoFilter::Update()
{
    SetParameter(0, float(m_Delay));
    SetParameter(1, m_DecayRatio);
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        *mix = ClampField(*mix, 0.0f, 1.0f);
    m_Delay = ClampField(m_Delay, 0.1f, 100.0f);
    m_Rate = ClampField(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::Update()
{
    const float values[7] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        SetParameter(i, values[i]);
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = ClampField(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::Update()
{
    SetParameter(0, m_DistortionLevel);
}

// ---- Reverb ----------------------------------------------------------------------------------

AudioReverbFilter::AudioReverbFilter(MemoryLabel label, ObjectCreationMode mode)
    : AudioFilter(label, mode, FMOD::DSP_TYPE_SFXREVERB), m_DryLevel(0.0f), m_Room(0.0f), m_RoomHF(0.0f),
      m_RoomRolloff(10.0f), m_DecayTime(1.0f), m_DecayHFRatio(0.5f), m_ReflectionsLevel(-10000.0f),
      m_ReflectionsDelay(0.0f), m_ReverbLevel(0.0f), m_ReverbDelay(0.04f), m_Diffusion(100.0f), m_Density(100.0f),
      m_HFReference(5000.0f), m_RoomLF(0.0f), m_LFReference(250.0f), m_ReverbPreset(kUserPreset)
{
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = ClampField(m_DryLevel, -10000.0f, 0.0f);
    m_Room = ClampField(m_Room, -10000.0f, 0.0f);
    m_RoomHF = ClampField(m_RoomHF, -10000.0f, 0.0f);
    m_DecayTime = ClampField(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampField(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = ClampField(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = ClampField(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = ClampField(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = ClampField(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampField(m_Density, 0.0f, 100.0f);
    m_HFReference = ClampField(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = ClampField(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = ClampField(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = m_Room = m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReverbPreset = kUserPreset;
}

void AudioReverbFilter::LoadPresetValues()
{
    if (m_ReverbPreset < 0 || m_ReverbPreset >= AudioReverbZone::kPresetCount)
        return;
    const FMOD::REVERB_PROPERTIES& p = AudioReverbZone::Preset(m_ReverbPreset);
    m_Room = float(p.Room);
    m_RoomHF = float(p.RoomHF);
    m_RoomLF = float(p.RoomLF);
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_ReflectionsLevel = float(p.Reflections);
    m_ReverbLevel = float(p.Reverb);
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
}

void AudioReverbFilter::SetPreset(int preset)
{
    m_ReverbPreset = preset;
    LoadPresetValues();
    Update();
}

void AudioReverbFilter::Update()
{
    LoadPresetValues();
    SetParameter(FMOD::DSP_SFXREVERB_DRYLEVEL, m_DryLevel);
    SetParameter(FMOD::DSP_SFXREVERB_ROOM, m_Room);
    SetParameter(FMOD::DSP_SFXREVERB_ROOMHF, m_RoomHF);
    SetParameter(FMOD::DSP_SFXREVERB_DECAYTIME, m_DecayTime);
    SetParameter(FMOD::DSP_SFXREVERB_DECAYHFRATIO, m_DecayHFRatio);
    SetParameter(FMOD::DSP_SFXREVERB_REFLECTIONSLEVEL, m_ReflectionsLevel);
    SetParameter(FMOD::DSP_SFXREVERB_REFLECTIONSDELAY, m_ReflectionsDelay);
    SetParameter(FMOD::DSP_SFXREVERB_REVERBLEVEL, m_ReverbLevel);
    SetParameter(FMOD::DSP_SFXREVERB_REVERBDELAY, m_ReverbDelay);
    SetParameter(FMOD::DSP_SFXREVERB_DIFFUSION, m_Diffusion);
    SetParameter(FMOD::DSP_SFXREVERB_DENSITY, m_Density);
    SetParameter(FMOD::DSP_SFXREVERB_HFREFERENCE, m_HFReference);
    SetParameter(FMOD::DSP_SFXREVERB_ROOMLF, m_RoomLF);
    SetParameter(FMOD::DSP_SFXREVERB_LFREFERENCE, m_LFReference);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)
VOREL_IMPLEMENT_ABSTRACT_CLASS(AudioFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioLowPassFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioHighPassFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioEchoFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioChorusFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioDistortionFilter, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_CLASS(AudioReverbFilter, nullptr, nullptr, nullptr)
