#pragma once

// Class 47, the global manager of the named graphics quality levels (slot 11): the levels, the
// index of the current one and the stripped maximum LOD level, a floor for the maximum LOD level
// while the world plays. Readers take the current level's fields when they need them; the
// subsystems that cache a value (texture limits, the LOD manager, the screen's multisampling) are
// told through ApplySettings. The chosen index survives restarts in the player preferences under
// "VorelGraphicsQuality". Main thread only.
//
// Invariant kept by every operation: the list is not empty and the current index lies in it.

#include "Runtime/Objects/GameManager.h"

#include <string>
#include <vector>

struct QualitySetting
{
    QualitySetting();

    std::string name;
    int pixelLightCount;
    int shadows;
    int shadowResolution;
    int shadowProjection;
    int shadowCascades;
    float shadowDistance;
    int blendWeights;
    int textureQuality;
    int anisotropicTextures;
    int antiAliasing;
    int vSyncCount;
    bool softParticles;
    bool softVegetation;
    float lodBias;
    int maximumLODLevel;
    int particleRaycastBudget;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class QualitySettings : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum { kDefaultLevelCount = 6, kDefaultCurrentLevel = 3 };

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    // Selects the clamped level from the preferences (the stored index by default) and applies it
    // without expensive changes.
    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The six default levels, "Good" current; the stripped maximum LOD level is kept.
    void Reset() override;

    // Clamps the index into the list, stores it in the preferences and applies it.
    void SetQualityLevel(int index, bool applyExpensiveChanges);
    // Pushes the current level into the subsystems that cache it. With expensive changes the screen
    // resolution is requested again when multisampling or the sync count differ from those of
    // previousIndex (-1 only without expensive changes).
    void ApplySettings(int previousIndex, bool applyExpensiveChanges);
    std::vector<std::string> GetNames() const;

    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return int(m_QualitySettings.size()); }
    const std::vector<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    std::vector<QualitySetting>& GetLevelsForWriting() { return m_QualitySettings; }
    void SetCurrentIndexForWriting(int index) { m_CurrentQuality = index; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    // Setters of one field of the current level (the script calls).
    void SetPixelLightCount(int count);
    void SetShadowProjection(int projection);
    void SetShadowCascades(int cascades);
    void SetShadowDistance(float distance);
    void SetSoftVegetation(bool enabled);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);
    void SetAnisotropicFiltering(int mode);
    void SetLodBias(float bias);
    void SetMaximumLODLevel(int level);
    void SetParticleRaycastBudget(int budget);
    void SetBlendWeights(int weights);
    void SetMasterTextureLimit(int limit);

    static const std::vector<QualitySetting>& GetDefaultLevels();

private:
    QualitySetting& Current() { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    void ReapplyScreenResolution();

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel;
    int m_CurrentQuality;
};

// The manager of slot 11; GetQualitySettingsPtr is null before the global managers are loaded.
QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();
// The current level's shadow distance (0 without a manager).
float GetCurrentShadowDistance();
// The device's buffered frames, clamped to -1..10 when set.
int GetMaxQueuedFrames();
void SetMaxQueuedFrames(int frames);

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 0x800);
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    transfer.Transfer(lodBias, "lodBias", 0x800);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
    transfer.Align();
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if constexpr (TransferFunction::kIsRemapping)
        return;  // the levels hold no references
    else
    {
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
}
