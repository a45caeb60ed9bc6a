#include "Runtime/Camera/SceneSettings.h"

#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/RendererScene.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(SceneSettings)
VOREL_IMPLEMENT_CLASS(SceneSettings, &SceneSettings::InitializeClass, nullptr, &SceneSettings::CleanupClass)

namespace SceneSettingsDetail
{
void RegisterImplementations()
{
    if (!HasClassImplementation(SceneSettings::kClassID))
        RegisterClassImplementation(SceneSettings::GetClassImplementation());
    if (!HasClassImplementation(OcclusionArea::kClassID))
        RegisterClassImplementation(OcclusionArea::GetClassImplementation());
    if (!HasClassImplementation(OcclusionPortal::kClassID))
        RegisterClassImplementation(OcclusionPortal::GetClassImplementation());
}
} // namespace SceneSettingsDetail

void RegisterSceneSettingsClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&SceneSettingsDetail::RegisterImplementations);
}

SceneSettings* GetSceneSettings()
{
    Object* manager = GetManagerFromContext(ManagerSlot::SceneSettings);
    if (!manager || manager->GetClassID() != ClassID::SceneSettings)
        return nullptr;
    return static_cast<SceneSettings*>(manager);
}

void SceneSettings::InitializeClass()
{
    // The renderer scene exists from the class's start-up on, before any scene data arrives.
    CreateRendererScene();
}

void SceneSettings::CleanupClass()
{
    DestroyRendererScene();
}

SceneSettings::SceneSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_OcclusionData(nullptr), m_PVSObjectsArray(kMemRenderer),
      m_PVSPortalsArray(kMemRenderer)
{
}

SceneSettings::~SceneSettings()
{
    ReleaseOcclusionData();
}

void SceneSettings::ReleaseOcclusionData()
{
    if (!m_OcclusionData)
        return;
    // The scene borrows the tome: it lets go before the tome is freed.
    RendererScene& scene = GetRendererScene();
    if (scene.GetOcclusionSourceTome() == m_OcclusionData)
        scene.SetOcclusionSource(nullptr);
    FreeOcclusionTome(m_OcclusionData);
    m_OcclusionData = nullptr;
}

void SceneSettings::SetOcclusionBytes(const uint8_t* bytes, size_t size)
{
    ReleaseOcclusionData();
    if (size == 0)
        return;
    OcclusionLoadStatus status = kOcclusionLoadOK;
    OcclusionTome* tome = LoadOcclusionTome(bytes, size, &status);
    if (!tome)
    {
        VOREL_ERROR("Occlusion culling data is corrupted; the scene runs without occlusion culling");
        return;
    }
    if (status != kOcclusionLoadOK)
    {
        VOREL_WARNING("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.");
        FreeOcclusionTome(tome);
        return;
    }
    m_OcclusionData = tome;
}

void SceneSettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_ObjectIDs.clear();
    for (const PPtr<Renderer>& renderer : m_PVSObjectsArray)
        m_ObjectIDs.push_back(renderer.GetInstanceID());
    m_PortalIDs.clear();
    for (const PPtr<OcclusionPortal>& portal : m_PVSPortalsArray)
        m_PortalIDs.push_back(portal.GetInstanceID());
    RendererSceneOcclusionSource source;
    source.tome = m_OcclusionData;
    source.pvsObjects = m_ObjectIDs.data();
    source.pvsObjectCount = int(m_ObjectIDs.size());
    source.pvsPortals = m_PortalIDs.data();
    source.pvsPortalCount = int(m_PortalIDs.size());
    // Without a tome the scene keeps no source; every renderer stays dynamic.
    GetRendererScene().SetOcclusionSource(&source);
}
