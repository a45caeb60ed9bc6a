#include "Runtime/Player/QualitySettings.h"

#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>
#include <cmath>

namespace
{
const char kQualityPreferenceKey[] = "VorelGraphicsQuality";

int ClampInt(int value, int low, int high) { return std::min(std::max(value, low), high); }

// The cascade and bone counts have no 3.
int WithoutThree(int value) { return value == 3 ? 2 : value; }

int SnapAntiAliasing(int samples)
{
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    if (samples <= 7)
        return 4;
    return 8;
}

// Positive values stay; zero, negatives and NaN become 0.
float AtLeastZero(float value) { return value > 0.0f ? value : 0.0f; }

QualitySetting MakeLevel(const char* name, int pixelLights, int shadows, int shadowResolution, int shadowProjection,
                         int shadowCascades, float shadowDistance, int blendWeights, int textureQuality,
                         int anisotropic, int antiAliasing, int vSync, bool softParticles, bool softVegetation,
                         float lodBias, int maximumLOD, int raycastBudget)
{
    QualitySetting level;
    level.name = name;
    level.pixelLightCount = pixelLights;
    level.shadows = shadows;
    level.shadowResolution = shadowResolution;
    level.shadowProjection = shadowProjection;
    level.shadowCascades = shadowCascades;
    level.shadowDistance = shadowDistance;
    level.blendWeights = blendWeights;
    level.textureQuality = textureQuality;
    level.anisotropicTextures = anisotropic;
    level.antiAliasing = antiAliasing;
    level.vSyncCount = vSync;
    level.softParticles = softParticles;
    level.softVegetation = softVegetation;
    level.lodBias = lodBias;
    level.maximumLODLevel = maximumLOD;
    level.particleRaycastBudget = raycastBudget;
    return level;
}
}

QualitySetting::QualitySetting()
    : name("Fastest"), pixelLightCount(0), shadows(0), shadowResolution(0), shadowProjection(1), shadowCascades(1),
      shadowDistance(15.0f), blendWeights(1), textureQuality(1), anisotropicTextures(0), antiAliasing(0),
      vSyncCount(0), softParticles(false), softVegetation(false), lodBias(0.3f), maximumLODLevel(0),
      particleRaycastBudget(4)
{
}

const std::vector<QualitySetting>& QualitySettings::GetDefaultLevels()
{
    static const std::vector<QualitySetting> levels = {
        MakeLevel("Fastest", 0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 0, 4),
        MakeLevel("Fast", 0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 0, 16),
        MakeLevel("Simple", 1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 0, 64),
        MakeLevel("Good", 2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 0, 256),
        MakeLevel("Beautiful", 3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 0, 1024),
        MakeLevel("Fantastic", 4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 0, 4096),
    };
    return levels;
}

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = GetDefaultLevels();
    m_CurrentQuality = kDefaultCurrentLevel;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetDefaultLevels()[kDefaultCurrentLevel]);
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = ClampInt(level.shadows, 0, 2);
        level.shadowResolution = ClampInt(level.shadowResolution, 0, 3);
        level.shadowProjection = ClampInt(level.shadowProjection, 0, 1);
        level.shadowCascades = WithoutThree(ClampInt(level.shadowCascades, 1, 4));
        level.antiAliasing = SnapAntiAliasing(level.antiAliasing);
        level.shadowDistance = AtLeastZero(level.shadowDistance);
        level.blendWeights = WithoutThree(ClampInt(level.blendWeights, 1, 4));
        level.textureQuality = ClampInt(level.textureQuality, 0, 10);
        level.anisotropicTextures = ClampInt(level.anisotropicTextures, 0, 3);
        level.vSyncCount = ClampInt(level.vSyncCount, 0, 2);
        level.lodBias = AtLeastZero(level.lodBias);
        level.maximumLODLevel = ClampInt(level.maximumLODLevel, 0, 7);
    }
    m_CurrentQuality = m_CurrentQuality < 0 ? 0 : std::min(m_CurrentQuality, GetLevelCount() - 1);
}

void QualitySettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    // Data with an empty list would leave no level to select: repair first.
    if (m_QualitySettings.empty())
        CheckConsistency();
    const int preference = PlayerHook::PlayerPrefsGetInt(kQualityPreferenceKey, m_CurrentQuality);
    m_CurrentQuality = preference < 0 ? 0 : std::min(preference, GetLevelCount() - 1);
    ApplySettings(-1, false);
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges)
{
    const int count = GetLevelCount();
    const int selected = index < 0 ? 0 : std::min(index, count - 1);
    const int previous = m_CurrentQuality;
    m_CurrentQuality = selected;
    PlayerHook::PlayerPrefsSetInt(kQualityPreferenceKey, selected);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    PlayerHook::TextureSetAnisoLimit(level.anisotropicTextures);
    PlayerHook::TextureSetMasterTextureLimit(level.textureQuality, true);
    PlayerHook::LODGroupManagerSetLODBias(level.lodBias);
    int maximumLOD = level.maximumLODLevel;
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    PlayerHook::LODGroupManagerSetMaximumLOD(maximumLOD);

    if (applyExpensiveChanges && previousIndex >= 0 && previousIndex < GetLevelCount())
    {
        const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ReapplyScreenResolution();
    }
}

void QualitySettings::ReapplyScreenResolution()
{
    int width = PlayerHook::ScreenManagerGetRequestedWidth();
    if (width == -1)
        width = PlayerHook::ScreenManagerGetWidth();
    int height = PlayerHook::ScreenManagerGetRequestedHeight();
    if (height == -1)
        height = PlayerHook::ScreenManagerGetHeight();
    const int requestedFullScreen = PlayerHook::ScreenManagerGetRequestedFullScreen();
    const bool fullScreen = requestedFullScreen == -1 ? PlayerHook::ScreenManagerIsFullScreen() : requestedFullScreen == 1;
    int refreshRate = PlayerHook::ScreenManagerGetRequestedRefreshRate();
    if (refreshRate == -1)
        refreshRate = PlayerHook::ScreenManagerGetCurrentRefreshRate();
    PlayerHook::ScreenManagerRequestResolution(width, height, fullScreen, refreshRate);
}

std::vector<std::string> QualitySettings::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& level : m_QualitySettings)
        names.push_back(level.name);
    return names;
}

void QualitySettings::SetPixelLightCount(int count) { Current().pixelLightCount = count; }
void QualitySettings::SetShadowProjection(int projection) { Current().shadowProjection = ClampInt(projection, 0, 1); }
void QualitySettings::SetShadowCascades(int cascades) { Current().shadowCascades = WithoutThree(ClampInt(cascades, 1, 4)); }
void QualitySettings::SetShadowDistance(float distance) { Current().shadowDistance = AtLeastZero(distance); }
void QualitySettings::SetSoftVegetation(bool enabled) { Current().softVegetation = enabled; }

void QualitySettings::SetVSyncCount(int count)
{
    if (Current().vSyncCount == count)
        return;
    Current().vSyncCount = count;
    CheckConsistency();
    ReapplyScreenResolution();
}

void QualitySettings::SetAntiAliasing(int samples)
{
    if (Current().antiAliasing == samples)
        return;
    Current().antiAliasing = samples;
    CheckConsistency();
    ReapplyScreenResolution();
}

#define VOREL_QUALITY_APPLYING_SETTER(Setter, Type, field)  \
    void QualitySettings::Setter(Type value)                \
    {                                                       \
        if (Current().field == value)                       \
            return;                                         \
        Current().field = value;                            \
        CheckConsistency();                                 \
        ApplySettings(-1, false);                           \
    }
VOREL_QUALITY_APPLYING_SETTER(SetAnisotropicFiltering, int, anisotropicTextures)
VOREL_QUALITY_APPLYING_SETTER(SetLodBias, float, lodBias)
VOREL_QUALITY_APPLYING_SETTER(SetMaximumLODLevel, int, maximumLODLevel)
VOREL_QUALITY_APPLYING_SETTER(SetParticleRaycastBudget, int, particleRaycastBudget)
VOREL_QUALITY_APPLYING_SETTER(SetBlendWeights, int, blendWeights)
VOREL_QUALITY_APPLYING_SETTER(SetMasterTextureLimit, int, textureQuality)
#undef VOREL_QUALITY_APPLYING_SETTER

VOREL_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)
VOREL_IMPLEMENT_CLASS(QualitySettings, nullptr, nullptr, nullptr)

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerFromContext(ManagerSlot::QualitySettings));
}

QualitySettings& GetQualitySettings() { return *GetQualitySettingsPtr(); }

float GetCurrentShadowDistance()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrent().shadowDistance : 0.0f;
}

int GetMaxQueuedFrames() { return PlayerHook::GfxDeviceGetMaxBufferedFrames(); }

void SetMaxQueuedFrames(int frames) { PlayerHook::GfxDeviceSetMaxBufferedFrames(ClampInt(frames, -1, 10)); }
