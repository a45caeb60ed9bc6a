#pragma once

// The once-per-installation hardware report: a form post describing the device, its processor and
// graphics hardware to the statistics endpoint. The graphics start-up calls SendHardwareStats with
// the process-wide download slot, the player shut-down ReleaseHardwareStatsDownload. Whether the
// report went out is remembered in the preference "StatsDone" ("yes"/"no"), set before the post.
// Main thread.

#include <string>

class WWW;

// The endpoint URL ("http://<host>/HWStats.cgi"); empty by default: nothing is sent until it is
// configured.
void SetHardwareStatsEndpoint(const std::string& url);
const std::string& GetHardwareStatsEndpoint();
// The 28-character report key that starts the hashed text; a setting with a default value.
void SetHardwareStatsReportKey(const std::string& key);
const std::string& GetHardwareStatsReportKey();

// The report's values, in the form's order where they are sent.
struct HardwareStatsValues
{
    std::string os, cpu, gfxName, gfxVendor, gfxVersion, gfxDriver;
    int cpuCount = 0, ramMB = 0, vramMB = 0;
    unsigned screenWidth = 0, screenHeight = 0;
    int platform = 8;
    bool depthTextures = false, shadowSamplers = false;
    std::string appId, uuid, model, build;
};

// Sends the report when the run is interactive, the player settings enable it, the endpoint is
// set and "StatsDone" is not "yes"; stores the download in the slot.
void SendHardwareStats(WWW** slot);
void ReleaseHardwareStatsDownload(WWW** slot);
// The process-wide slot the player's rows use.
WWW** GetHardwareStatsDownloadSlot();

// The device's values now (graphics caps, device information, screen, settings).
HardwareStatsValues CollectHardwareStatsValues();
// The form body for the values (the version text cut, the hash and the flags computed).
std::string BuildHardwareStatsForm(const HardwareStatsValues& values);
// The version text without its blank and driver text, when the driver text is found at 2 or later.
std::string CutDriverFromVersion(const std::string& version, const std::string& driver);
int HardwareStatsFlags(bool depthTextures, bool shadowSamplers);
std::string UrlFormEscape(const std::string& text);

// Yes/no preferences over the player preferences: "yes" is true, "no" false, anything else the
// default.
bool GetPreferenceBool(const char* key, bool defaultValue);
void SetPreferenceBool(const char* key, bool value);
