#include "Runtime/HostServices/PlatformUtilities.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostNetwork.h"
#include "Platform/Host/MD5.h"
#include "Platform/Host/UserDefaults.h"

#include <atomic>
#include <cstring>
#include <sys/xattr.h>

namespace
{
const char kNoBackupAttribute[] = "user.com.apple.MobileBackup";
const int kSystemLanguageUnknown = 40;

struct LanguageEntry
{
    char code[3];
    int language;
};

// First match wins; the order is part of the answer (zh before hr, he before iw, ...).
const LanguageEntry kSystemLanguages[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39}};
static_assert(sizeof(kSystemLanguages) / sizeof(kSystemLanguages[0]) == 44, "44 language entries");

int gSystemLanguage = -1;

// The clock's start (host absolute time); -1 until the first call.
std::atomic<int64_t> gClockStart(-1);
std::atomic<double> gClockScale(1e-9);
}

std::string GetSearchPathFolder(int directory)
{
    switch (directory)
    {
    case 9: return GetDocumentsFolderPath();
    case 5: return GetLibraryFolderPath();
    case 13: return GetCachesFolderPath();
    default: return std::string();
    }
}

int SystemLanguageFromLanguageCode(const char* code)
{
    if (!code || !code[0] || !code[1])
        return kSystemLanguageUnknown;
    for (const LanguageEntry& e : kSystemLanguages)
    {
        if (code[0] == e.code[0] && code[1] == e.code[1])
            return e.language;
    }
    return kSystemLanguageUnknown;
}

int SystemLanguageFromLanguages(const PlatformValue& languages)
{
    if (languages.GetType() != PlatformValue::kArray || languages.GetCount() == 0)
        return kSystemLanguageUnknown;
    const PlatformValue& first = languages.At(0);
    if (!first.IsString())
        return kSystemLanguageUnknown;
    return SystemLanguageFromLanguageCode(first.GetBytes().c_str());
}

int GetSystemLanguage()
{
    if (gSystemLanguage < 0)
        gSystemLanguage = SystemLanguageFromLanguages(UserDefaults::Standard().ObjectForKey("AppleLanguages"));
    return gSystemLanguage;
}

int SetNoBackupFileAttribute(const char* path)
{
    const unsigned char one = 1;
    return setxattr(path, kNoBackupAttribute, &one, 1, 0);
}

int ClearNoBackupFileAttribute(const char* path)
{
    return removexattr(path, kNoBackupAttribute);
}

int InternetReachabilityFromFlags(bool readable, uint32_t flags)
{
    if (!readable || !(flags & kHostReachabilityReachable))
        return 0;
    const bool cellular = (flags & kHostReachabilityIsCellular) != 0;
    if ((flags & kHostReachabilityConnectionRequired) && !cellular)
        return 0;
    return cellular ? 1 : 2;
}

int GetInternetReachability()
{
    uint32_t flags = 0;
    const bool readable = GetReachabilityFlags(flags);
    return InternetReachabilityFromFlags(readable, flags);
}

bool IsVersionInRange(const char* systemVersion, const char* minimum, const char* maximum)
{
    return CompareNumericStrings(systemVersion, minimum) >= 0 && CompareNumericStrings(systemVersion, maximum) < 0;
}

bool IsVersionAtLeast(const char* systemVersion, const char* version)
{
    return CompareNumericStrings(systemVersion, version) >= 0;
}

bool IsSystemVersionInRange(const char* minimum, const char* maximum)
{
    return IsVersionInRange(HostDevice::Current().GetProfile().systemVersion.c_str(), minimum, maximum);
}

bool IsSystemVersionAtLeast(const char* version)
{
    return IsVersionAtLeast(HostDevice::Current().GetProfile().systemVersion.c_str(), version);
}

bool GetScreenCanDarken()
{
    return !HostApp::IsIdleTimerDisabled();
}

void SetScreenCanDarken(bool canDarken)
{
    HostApp::SetIdleTimerDisabled(!canDarken);
}

double GetTimeSinceStartup()
{
    const int64_t now = static_cast<int64_t>(HostAbsoluteTime());
    int64_t start = gClockStart.load(std::memory_order_acquire);
    if (start < 0)
    {
        uint32_t numerator = 1, denominator = 1;
        if (HostTimebaseInfo(numerator, denominator) && denominator != 0)
            gClockScale.store(static_cast<double>(numerator) * 1e-9 / static_cast<double>(denominator), std::memory_order_relaxed);
        int64_t expected = -1;
        // The first thread to get here sets the start; the others read it.
        if (gClockStart.compare_exchange_strong(expected, now, std::memory_order_acq_rel))
            start = now;
        else
            start = expected;
    }
    // A reading taken just before another thread set the start would be negative: 0 then.
    const int64_t elapsed = now - start;
    return elapsed > 0 ? static_cast<double>(elapsed) * gClockScale.load(std::memory_order_relaxed) : 0.0;
}

void VibrateDevice()
{
    HostApp::RecordVibration();
}

bool ComputeMD5(const void* data, size_t length, unsigned char out[16])
{
    ComputeMD5Digest(data, length, out);
    return true;
}

std::string PlatformStringToString(const PlatformValue& platformString)
{
    return platformString.IsString() ? platformString.GetBytes() : std::string();
}

PlatformValue StringToPlatformString(const char* text)
{
    if (!text)
        return PlatformValue::String(std::string());
    const size_t length = strlen(text);
    if (!IsValidUTF8(text, length))
        return PlatformValue::String(std::string());
    return PlatformValue::String(std::string(text, length));
}
