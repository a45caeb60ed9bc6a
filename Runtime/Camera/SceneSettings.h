#pragma once

// Class 29, the scene manager of slot 17: the scene's baked occlusion data (the tome), the
// renderer each baked object's user index names and the portal each baked gate names (its user
// index minus the object count). Reading turns the stored bytes into a live tome; after load the
// renderer scene drops its static part and rebuilds it from this data at the next on-screen
// camera. The renderer scene only borrows the tome and is told to let go before it is released.
// Main thread only; built with the renderers (managed builds).

#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"
#include "Platform/Occlusion/OcclusionRuntime.h"

#include <vector>

class SceneSettings : public LevelGameManager
{
    VOREL_OBJECT_CLASS(SceneSettings, LevelGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    SceneSettings(MemoryLabel label, ObjectCreationMode mode);
    ~SceneSettings() override;

    // Hands the data to the renderer scene, which rebuilds its static part at the next on-screen
    // camera.
    void AfterLoad(AwakeFromLoadMode mode) override;

    const OcclusionTome* GetOcclusionData() const { return m_OcclusionData; }
    const DynamicArray<PPtr<Renderer>>& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const DynamicArray<PPtr<OcclusionPortal>>& GetPVSPortalsArray() const { return m_PVSPortalsArray; }
    DynamicArray<PPtr<Renderer>>& GetPVSObjectsArray() { return m_PVSObjectsArray; }
    DynamicArray<PPtr<OcclusionPortal>>& GetPVSPortalsArray() { return m_PVSPortalsArray; }

    // Replaces the data with a tome loaded from the bytes, as a read does: the current tome goes
    // first; empty bytes leave none; bytes of the older format log the deprecation warning and
    // bytes that are no tome the corruption error, each leaving none.
    void SetOcclusionBytes(const uint8_t* bytes, size_t size);

    // Create and destroy the renderer scene.
    static void InitializeClass();
    static void CleanupClass();

private:
    void ReleaseOcclusionData();

    OcclusionTome* m_OcclusionData;
    DynamicArray<PPtr<Renderer>> m_PVSObjectsArray;
    DynamicArray<PPtr<OcclusionPortal>> m_PVSPortalsArray;
    // The arrays' instance IDs as the renderer scene reads them, refreshed after load.
    std::vector<int> m_ObjectIDs;
    std::vector<int> m_PortalIDs;
};

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        DynamicArray<uint8_t> bytes(kMemTempAlloc);
        if constexpr (TransferFunction::kIsWriting)
            if (m_OcclusionData)
            {
                const uint8_t* data = GetOcclusionTomeBytes(m_OcclusionData);
                bytes.assign(data, data + GetOcclusionTomeSize(m_OcclusionData));
            }
        transfer.Transfer(bytes, "m_PVSData");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            SetOcclusionBytes(bytes.data(), bytes.size());
    }
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

// The scene's settings (manager slot 17), or null.
SceneSettings* GetSceneSettings();

// Adds the registration hook (once) of the scene settings, the occlusion areas and the occlusion
// portals.
void RegisterSceneSettingsClasses();
