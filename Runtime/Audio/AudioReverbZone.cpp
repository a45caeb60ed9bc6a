#include "Runtime/Audio/AudioBehaviours.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
// The preset records 0 to 26 in the kit's field order.
const FMOD::REVERB_PROPERTIES kPresets[AudioReverbZone::kPresetCount] = {
    {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33f}, // 0
    {0, 0, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 1
    {0, 1, 1.0f, -1000, -6000, 0, 0.17f, 0.1f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 2
    {0, 2, 1.0f, -1000, -454, 0, 0.4f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 3
    {0, 3, 1.0f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 60.0f, 0x3f}, // 4
    {0, 4, 1.0f, -1000, -6000, 0, 0.5f, 0.1f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 5
    {0, 5, 1.0f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 6
    {0, 6, 1.0f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 7
    {0, 7, 1.0f, -1000, -500, 0, 3.92f, 0.7f, 1.0f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 8
    {0, 8, 1.0f, -1000, 0, 0, 2.91f, 1.3f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f}, // 9
    {0, 9, 1.0f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 10
    {0, 10, 1.0f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 11
    {0, 11, 1.0f, -1000, -4000, 0, 0.3f, 0.1f, 1.0f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 12
    {0, 12, 1.0f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 13
    {0, 13, 1.0f, -1000, -237, 0, 2.7f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 14
    {0, 14, 0.3f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 15
    {0, 15, 0.3f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.0f, 5000.0f, 250.0f, 79.0f, 100.0f, 0x3f}, // 16
    {0, 16, 0.5f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 50.0f, 100.0f, 0x3f}, // 17
    {0, 17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.0f, 5000.0f, 250.0f, 27.0f, 100.0f, 0x1f}, // 18
    {0, 18, 1.0f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 19
    {0, 19, 0.21f, -1000, -2000, 0, 1.49f, 0.5f, 1.0f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.0f, 5000.0f, 250.0f, 21.0f, 100.0f, 0x3f}, // 20
    {0, 20, 1.0f, -1000, 0, 0, 1.65f, 1.5f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f}, // 21
    {0, 21, 0.8f, -1000, -1000, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 5000.0f, 250.0f, 80.0f, 60.0f, 0x3f}, // 22
    {0, 22, 1.0f, -1000, -4000, 0, 1.49f, 0.1f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f}, // 23
    {0, 23, 0.5f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f}, // 24
    {0, 24, 0.6f, -1000, -400, 0, 17.23f, 0.56f, 1.0f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f}, // 25
    {0, 25, 0.5f, -1000, -151, 0, 7.56f, 0.91f, 1.0f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f}, // 26
};

template<class T>
T ClampField(T value, T low, T high)
{
    if (value != value) // NaN
        return low;
    return std::min(std::max(value, low), high);
}
} // namespace

AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_MinDistance(10.0f), m_MaxDistance(15.0f), m_ReverbPreset(1), m_RoomRolloffFactor(0.0f),
      m_KitReverb(nullptr)
{
    LoadPresetValues();
}

AudioReverbZone::~AudioReverbZone()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(this);
    ReleaseReverb();
}

const FMOD::REVERB_PROPERTIES& AudioReverbZone::Preset(int index)
{
    return kPresets[index];
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    LoadPresetValues();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    m_MinDistance = std::max(ClampField(m_MinDistance, 0.0f, HUGE_VALF), 0.0f);
    if (!(m_MaxDistance >= m_MinDistance) || std::isinf(m_MaxDistance))
        m_MaxDistance = m_MinDistance;
    m_Room = ClampField(m_Room, -10000, 0);
    m_RoomHF = ClampField(m_RoomHF, -10000, 0);
    m_RoomLF = ClampField(m_RoomLF, -10000, 0);
    m_DecayTime = ClampField(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampField(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampField(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampField(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampField(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampField(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampField(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = ClampField(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ClampField(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampField(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampField(m_Density, 0.0f, 100.0f);
}

FMOD::REVERB_PROPERTIES AudioReverbZone::GetProperties() const
{
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
        return kPresets[m_ReverbPreset];
    FMOD::REVERB_PROPERTIES p = {};
    p.Instance = 0;
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.DecayLFRatio = 1.0f;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.ModulationTime = 0.25f;
    p.ModulationDepth = 0.0f;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    p.Flags = 0x33f;
    return p;
}

void AudioReverbZone::LoadPresetValues()
{
    const FMOD::REVERB_PROPERTIES p = GetProperties();
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    LoadPresetValues();
    ApplyToKit();
}

void AudioReverbZone::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    LoadPresetValues();
    ApplyToKit();
}

void AudioReverbZone::AddToManager()
{
    CreateReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb)
        m_KitReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveReverbZone(this);
}

void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetStartedSystem() : nullptr;
    if (!system)
        return;
    if (!m_KitReverb)
    {
        const FMOD::RESULT result = system->createReverb(&m_KitReverb);
        if (result != FMOD::OK)
        {
            VOREL_ERROR_OBJECT(FMOD::ErrorString(result), GetInstanceID());
            m_KitReverb = nullptr;
            return;
        }
    }
    m_KitReverb->setActive(true);
    ApplyToKit();
    system->update();
}

void AudioReverbZone::ApplyToKit()
{
    if (!m_KitReverb)
        return;
    Transform* transform = GetTransformPtr();
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD::VECTOR position = {p.x, p.y, p.z};
    m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    const FMOD::REVERB_PROPERTIES properties = GetProperties();
    m_KitReverb->setProperties(&properties);
}

void AudioReverbZone::Update()
{
    if (!m_KitReverb)
        return;
    Transform* transform = GetTransformPtr();
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD::VECTOR position = {p.x, p.y, p.z};
    m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb && GetAudioManagerPtr() && GetAudioManagerPtr()->GetStartedSystem())
        m_KitReverb->release();
    m_KitReverb = nullptr;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)
VOREL_IMPLEMENT_CLASS(AudioReverbZone, nullptr, nullptr, nullptr)
