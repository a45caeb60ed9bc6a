#include "Classes/HardwareStats.h"

#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Classes/ScreenManager.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/RuntimePlatform.h"

#include <cstdio>
#include <cstring>

namespace
{
std::string& Endpoint()
{
    static std::string endpoint;
    return endpoint;
}

std::string& ReportKey()
{
    static std::string key = "VorelHardwareReportKey-0001a";
    return key;
}

WWW* gHardwareStatsDownload = nullptr;
}

void SetHardwareStatsEndpoint(const std::string& url) { Endpoint() = url; }
const std::string& GetHardwareStatsEndpoint() { return Endpoint(); }
void SetHardwareStatsReportKey(const std::string& key) { ReportKey() = key; }
const std::string& GetHardwareStatsReportKey() { return ReportKey(); }
WWW** GetHardwareStatsDownloadSlot() { return &gHardwareStatsDownload; }

bool GetPreferenceBool(const char* key, bool defaultValue)
{
    std::string value = PlayerPrefsGetString(key, "");
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPreferenceBool(const char* key, bool value) { PlayerPrefsSetString(key, value ? "yes" : "no"); }

std::string UrlFormEscape(const std::string& text)
{
    static const char special[] = "@&;:<>=?\"'/\\!#%+";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c == ' ')
            out += '+';
        else if (c < 0x20 || c > 0x7e || std::strchr(special, c))
        {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        else
            out += char(c);
    }
    return out;
}

std::string CutDriverFromVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty())
        return version;
    size_t at = version.find(driver);
    if (at == std::string::npos || at < 2)
        return version;
    std::string cut = version;
    cut.erase(at - 1, driver.size() + 1);
    return cut;
}

int HardwareStatsFlags(bool depthTextures, bool shadowSamplers)
{
    int flags = (1 << 6) | (1 << 7) | (1 << 11);
    if (depthTextures)
        flags |= 1 << 24;
    if (shadowSamplers)
        flags |= 1 << 25;
    return flags;
}

HardwareStatsValues CollectHardwareStatsValues()
{
    HardwareStatsValues v;
    v.os = GetOperatingSystemName() ? GetOperatingSystemName() : "";
    v.cpu = GetProcessorType() ? GetProcessorType() : "";
    const GraphicsCaps& caps = GetGraphicsCaps();
    v.gfxName = caps.rendererString;
    v.gfxVendor = caps.vendorString;
    v.gfxVersion = caps.driverVersionString;
    v.gfxDriver = caps.driverLibraryString.empty() ? "n/a" : caps.driverLibraryString;
    v.cpuCount = GetProcessorCount();
    v.ramMB = GetPhysicalMemoryMB();
    v.vramMB = int(caps.videoMemoryMB);
    v.screenWidth = unsigned(ScreenManagerGetWidth());
    v.screenHeight = unsigned(ScreenManagerGetHeight());
    v.platform = GetRuntimePlatform();
    v.depthTextures = caps.hasNativeDepthTexture;
    v.shadowSamplers = caps.hasNativeShadowMap;
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        v.appId = settings->iPhoneBundleIdentifier;
    v.uuid = GetDeviceUniqueIdentifier() ? GetDeviceUniqueIdentifier() : "";
    v.model = GetDeviceModel() ? GetDeviceModel() : "";
    BuildSettings* build = GetBuildSettingsPtr();
    v.build = build ? build->m_Version : "0.0.0";
    return v;
}

std::string BuildHardwareStatsForm(const HardwareStatsValues& v)
{
    std::string version = CutDriverFromVersion(v.gfxVersion, v.gfxDriver);
    std::string hashed = ReportKey() + v.uuid + v.os + v.cpu + v.gfxName + v.gfxVendor + version;
    unsigned char digest[16];
    ComputeMD5(hashed.data(), hashed.size(), digest);
    char screen[48];
    std::snprintf(screen, sizeof(screen), "%u x %u", v.screenWidth, v.screenHeight);
    std::string body;
    body += "os=" + UrlFormEscape(v.os);
    body += "&cpu=" + UrlFormEscape(v.cpu);
    body += "&gfxname=" + UrlFormEscape(v.gfxName);
    body += "&gfxvendor=" + UrlFormEscape(v.gfxVendor);
    body += "&gfxversion=" + UrlFormEscape(version);
    body += "&gfxdriver=" + UrlFormEscape(v.gfxDriver);
    body += "&cpucount=" + std::to_string(v.cpuCount);
    body += "&ram=" + std::to_string(v.ramMB);
    body += "&vram=" + std::to_string(v.vramMB);
    body += "&screen=" + UrlFormEscape(screen);
    body += "&platform=" + std::to_string(v.platform);
    body += "&flags=" + std::to_string(HardwareStatsFlags(v.depthTextures, v.shadowSamplers));
    body += "&hash=" + BytesToHexString(digest, 16);
    body += "&appId=" + UrlFormEscape(v.appId);
    body += "&uuid=" + v.uuid;
    body += "&model=" + v.model;
    body += std::string("&vorel=") + kWWWEngineVersion;
    body += "&build=" + v.build;
    return body;
}

void SendHardwareStats(WWW** slot)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!IsInteractiveRun() || !settings || !settings->enableHWStatistics || Endpoint().empty() ||
        GetPreferenceBool("StatsDone", false))
        return;
    // Marked first: a report that fails later is never retried.
    SetPreferenceBool("StatsDone", true);
    std::string body = BuildHardwareStatsForm(CollectHardwareStatsValues());
    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    if (slot && *slot)
        (*slot)->Release();
    WWW* download = WWW::Create(Endpoint().c_str(), body.data(), int(body.size()), headers);
    if (slot)
        *slot = download;
    else
        download->Release();
}

void ReleaseHardwareStatsDownload(WWW** slot)
{
    if (slot && *slot)
    {
        (*slot)->Release();
        *slot = nullptr;
    }
}
