#pragma once

// Class 167, a spherical zone of environmental reverb around its transform: while active it is in
// the manager's zone list and owns a kit reverb that the kit blends in for listeners between its
// minimum and maximum distance. Presets 0 to 26 take their record from the preset table; any
// other preset (27 is the user's) hands the kit the zone's own fields. Main thread only.

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Objects/Behaviour.h"

class AudioReverbZone : public Behaviour
{
    VOREL_OBJECT_CLASS(AudioReverbZone, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static const int kPresetCount = 27;
    static const int kUserPreset = 27;

    AudioReverbZone(MemoryLabel label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Every frame from the manager: the reverb follows the transform.
    void Update() override;

    // The record the kit gets: the preset's, or (another preset) one built from the fields.
    FMOD::REVERB_PROPERTIES GetProperties() const;
    void LoadPresetValues();
    void CreateReverb();
    void ApplyToKit();
    // Kit shutdown: the reverb is released and forgotten.
    void ReleaseReverb();
    FMOD::Reverb* GetKitReverb() const { return m_KitReverb; }
    static const FMOD::REVERB_PROPERTIES& Preset(int index);

    // Setters store, make the fields consistent and apply; the preset loads its values first.
    void SetReverbPreset(int preset);
    int GetReverbPreset() const { return m_ReverbPreset; }
#define VOREL_ZONE_FIELD(Type, Name)                                                                    \
    void Set##Name(Type value)                                                                          \
    {                                                                                                   \
        m_##Name = value;                                                                               \
        CheckConsistency();                                                                             \
        ApplyToKit();                                                                                   \
    }                                                                                                   \
    Type Get##Name() const { return m_##Name; }
    VOREL_ZONE_FIELD(float, MinDistance)
    VOREL_ZONE_FIELD(float, MaxDistance)
    VOREL_ZONE_FIELD(int, Room)
    VOREL_ZONE_FIELD(int, RoomHF)
    VOREL_ZONE_FIELD(int, RoomLF)
    VOREL_ZONE_FIELD(float, DecayTime)
    VOREL_ZONE_FIELD(float, DecayHFRatio)
    VOREL_ZONE_FIELD(int, Reflections)
    VOREL_ZONE_FIELD(float, ReflectionsDelay)
    VOREL_ZONE_FIELD(int, Reverb)
    VOREL_ZONE_FIELD(float, ReverbDelay)
    VOREL_ZONE_FIELD(float, HFReference)
    VOREL_ZONE_FIELD(float, LFReference)
    VOREL_ZONE_FIELD(float, RoomRolloffFactor)
    VOREL_ZONE_FIELD(float, Diffusion)
    VOREL_ZONE_FIELD(float, Density)
#undef VOREL_ZONE_FIELD

private:
    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    int m_RoomLF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_LFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    FMOD::Reverb* m_KitReverb;
};

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
