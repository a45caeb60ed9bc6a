#include "Classes/PlatformServices.h"

#include "Classes/GameCenter/GameCenter.h"
#include "Classes/Notifications/Notifications.h"
#include "Platform/Ads/iAd.h"
#include "Platform/Social/GameKit.h"
#include "Runtime/Core/Utilities/CommandLine.h"

void RegisterPlatformServices()
{
    InitNotificationTables();
    RegisterNotificationForwarders();
    RegisterAdInputScriptEvents();
    GameKit::RegisterGameKitInputScriptEvents();
#if VOREL_HAS_SCRIPTING
    RegisterGameCenterScripting();
#endif
}

bool LoadPlatformServiceProfiles(std::string& error)
{
    if (!HasCommandLineArgument("gamekit"))
        return true;
    const std::string path = GetFirstCommandLineValueForArgument("gamekit");
    if (path.empty())
    {
        error = "-gamekit needs a file";
        return false;
    }
    return GameKit::LoadProfile(path, error);
}
