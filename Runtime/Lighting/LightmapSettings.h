#pragma once

// Class 157, the scene's baked lighting: the lightmaps renderers address by lightmap index, the
// lightmap mode and the scene's light probes; and class 220, the light probe group, which marks
// where probes were placed and carries no data of its own. A run-time table of three device
// texture IDs per lightmap (0 for a reference that does not resolve) is rebuilt after load and
// whenever the list changes. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

class LightProbes;
class Texture2D;

enum
{
    kSingleLightmapsMode = 0,
    kDualLightmapsMode = 1,
    kDirectionalLightmapsMode = 2,
    kMaxLightmaps = 254
};

// One lightmap entry: two stored references and a third that nothing stored fills.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    PPtr<Texture2D> m_ThirdLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

struct LightmapTextureIDs
{
    TextureID ids[3];
};

class LightmapSettings : public LevelGameManager
{
    VOREL_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
        : LevelGameManager(label, mode), m_LightmapsMode(kDualLightmapsMode), m_BakedColorSpace(0),
          m_UseDualLightmapsInForward(false)
    {
    }

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;

    // The probe asset, loaded on demand, or null.
    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Appends up to the 254-entry limit; past it logs what was dropped.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    // The caller has checked the value.
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool UseDualLightmapsInForward() const { return m_LightmapsMode == kDualLightmapsMode && m_UseDualLightmapsInForward; }
    void SetUseDualLightmapsInForward(bool use) { m_UseDualLightmapsInForward = use; }

    // One entry per lightmap.
    const std::vector<LightmapTextureIDs>& GetLightmapTextureIDs() const { return m_TextureIDs; }

private:
    void RebuildTextureIDs();

    PPtr<LightProbes> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    int m_BakedColorSpace;
    bool m_UseDualLightmapsInForward;
    std::vector<LightmapTextureIDs> m_TextureIDs;
};

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_BakedColorSpace, "m_BakedColorSpace");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    transfer.Align();
}

// The scene's lightmap settings (manager slot 20), or null.
LightmapSettings* GetLightmapSettings();

class LightProbeGroup : public Behaviour
{
    VOREL_OBJECT_CLASS(LightProbeGroup, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
