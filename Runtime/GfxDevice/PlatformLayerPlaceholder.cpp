// Temporary stand-ins for the platform-layer functions this subsystem calls; replaced by the
// platform layer (Classes/) when it lands. Preferences live in memory only.
#include "Classes/DeviceInfo.h"
#include "Classes/PlatformUtilities.h"
#include "Classes/PlayerPrefs.h"

#include <chrono>
#include <map>
#include <mutex>

namespace PlatformLayerPlaceholderDetail
{
std::mutex g_PrefsMutex;
std::map<std::string, std::string>& Prefs()
{
    static std::map<std::string, std::string> prefs;
    return prefs;
}
const std::chrono::steady_clock::time_point g_Start = std::chrono::steady_clock::now();
} // namespace PlatformLayerPlaceholderDetail

using namespace PlatformLayerPlaceholderDetail;

double GetTimeSinceStartup()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_Start).count();
}

int GetPhysicalMemoryMB()
{
    return 0;
}

bool PlayerPrefsSetString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_PrefsMutex);
    Prefs()[key] = value;
    return true;
}

std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(g_PrefsMutex);
    auto it = Prefs().find(key);
    return it == Prefs().end() ? defaultValue : it->second;
}

void PlayerPrefsDeleteKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_PrefsMutex);
    Prefs().erase(key);
}
