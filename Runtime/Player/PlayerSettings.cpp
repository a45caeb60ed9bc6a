#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>

namespace
{
bool (*s_SRGBCapabilityQuery)() = nullptr;

int PlayerSettingsActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return -1;
    const bool sRGB = s_SRGBCapabilityQuery && s_SRGBCapabilityQuery();
    return sRGB ? settings->m_ActiveColorSpace : 0;
}

void PlayerSettingsStaticInitialize()
{
    RegisterSerializedFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterSerializedFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    SetActiveColorSpaceQuery(&PlayerSettingsActiveColorSpace);
}

void PlayerSettingsCleanup() { SetActiveColorSpaceQuery(nullptr); }

// Once graphics exist, the default cursor comes from the settings.
void PlayerSettingsGraphicsInitialize()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}
}

void PlayerSettings::ApplyDefaultCursor()
{
    // A reference that does not resolve to a texture leaves the cursor as it is.
    Object* texture = DereferencePPtr(defaultCursor.GetInstanceID());
    if (!texture || !texture->IsDerivedFromClassID(ClassID::Texture))
        return;
    PlayerHook::CursorManagerSetDefaultCursor(texture, cursorHotspot);
}

void PlayerSettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if ((mode == kAwakeDidLoadFromDisk || mode == kAwakeDidLoadThreaded) && PlayerHook::GfxDeviceExists())
        ApplyDefaultCursor();
}

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::min(std::max(m_RenderingPath, 0), 2);
    m_ActiveColorSpace = std::min(std::max(m_ActiveColorSpace, 0), 1);
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        VOREL_ERROR("orientation out of range");
        return false;
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)
VOREL_IMPLEMENT_CLASS(PlayerSettings, &PlayerSettingsStaticInitialize, &PlayerSettingsGraphicsInitialize, &PlayerSettingsCleanup)

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerFromContext(ManagerSlot::PlayerSettings));
}

PlayerSettings& GetPlayerSettings() { return *GetPlayerSettingsPtr(); }

void SetSRGBCapabilityQuery(bool (*query)()) { s_SRGBCapabilityQuery = query; }
