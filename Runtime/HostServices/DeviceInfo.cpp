#include "Runtime/HostServices/DeviceInfo.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostNetwork.h"
#include "Runtime/Core/Utilities/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// One cache per answer: "known" marks a kept answer, so that an answer of none can be kept too.
struct CachedText
{
    bool known = false;
    bool none = true;
    std::string text;

    const char* Get() const { return none ? nullptr : text.c_str(); }
    const char* Set(const std::string* value)
    {
        known = true;
        none = value == nullptr;
        text = value ? *value : std::string();
        return Get();
    }
};

struct DeviceInfoCaches
{
    CachedText uniqueIdentifier, vendorIdentifier, deviceName, systemName, systemVersion, model,
        operatingSystemName, processorType;
    std::string advertisingIdentifier; // the last one found
    bool advertisingTracking = false;  // the last value found
    int generation = 0;
    float dpi = -1.0f;
    int physicalMemoryMB = 0;
    int isIPhone = -1;
};

DeviceInfoCaches gDeviceInfo;

const HostDeviceProfile& Profile()
{
    return HostDevice::Current().GetProfile();
}

// The number after the comma of a model string such as "iPad2,5".
int ModelMinorNumber(const char* model)
{
    const char* comma = strchr(model, ',');
    return comma ? atoi(comma + 1) : 0;
}

const char* CachedProfileText(CachedText& cache, const std::string& value)
{
    if (!cache.known)
        cache.Set(&value);
    return cache.Get();
}
}

int DeviceGenerationForModel(const char* m)
{
    if (!m)
        return kDeviceGenerationUnknown;
    struct Exact
    {
        const char* model;
        int generation;
    };
    if (strcmp(m, "iPhone2,1") == 0)
        return 3;
    if (BeginsWith(m, "iPhone3,"))
        return 8;
    if (BeginsWith(m, "iPhone4,"))
        return 11;
    if (BeginsWith(m, "iPhone6,"))
        return 18;
    static const Exact kExact[] = {{"iPod1,1", 4}, {"iPod2,1", 5}, {"iPod3,1", 6}, {"iPod4,1", 9}};
    for (const Exact& e : kExact)
    {
        if (strcmp(m, e.model) == 0)
            return e.generation;
    }
    if (BeginsWith(m, "iPod5,"))
        return 14;
    if (strcmp(m, "iPad1,1") == 0)
        return 7;
    struct Split
    {
        const char* prefix;
        int below;
        int low;
        int high;
    };
    static const Split kSplit[] = {{"iPhone5,", 3, 13, 17}, {"iPad2,", 5, 10, 15}, {"iPad3,", 4, 12, 16}, {"iPad4,", 4, 19, 20}};
    for (const Split& s : kSplit)
    {
        if (BeginsWith(m, s.prefix))
            return ModelMinorNumber(m) < s.below ? s.low : s.high;
    }
    if (BeginsWith(m, "iPhone"))
        return kDeviceGenerationOtherIPhone;
    if (BeginsWith(m, "iPad"))
        return kDeviceGenerationOtherIPad;
    if (BeginsWith(m, "iPod"))
        return kDeviceGenerationOtherIPod;
    return kDeviceGenerationUnknown;
}

float DeviceDPIFor(const char* model, int generation, float screenScale)
{
    float base = 160.0f;
    if (model && BeginsWith(model, "iPad"))
        base = generation == 15 ? 163.0f : 130.0f;
    return base * screenScale;
}

std::string UniqueIdentifierFromHardwareAddress(const unsigned char a[6])
{
    char text[18];
    snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    unsigned char digest[16];
    ComputeMD5(text, 17, digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + i * 2, 3, "%02x", digest[i]);
    return std::string(hex, 32);
}

int PhysicalMemoryMBFromPages(long long pages, long long pageSize)
{
    if (pages <= 0 || pageSize <= 0)
        return 0;
    const long long bytes = pages * pageSize; // 64-bit: a 4 GB device overflows 32 bits
    return static_cast<int>(bytes / 1048576);
}

const char* GetVendorIdentifier()
{
    if (gDeviceInfo.vendorIdentifier.known)
        return gDeviceInfo.vendorIdentifier.Get();
    if (!HostDevice::Current().RespondsToIdentifierForVendor())
        return nullptr; // not cached: answered once found
    const std::string id = HostDevice::Current().GetIdentifierForVendor();
    return gDeviceInfo.vendorIdentifier.Set(&id);
}

const char* GetDeviceUniqueIdentifier()
{
    if (gDeviceInfo.uniqueIdentifier.known)
        return gDeviceInfo.uniqueIdentifier.Get();
    std::string identifier;
    bool found = false;
    if (!IsSystemVersionAtLeast("7.0"))
    {
        std::string name;
        unsigned char address[6];
        if (GetPrimaryInterfaceHardwareAddress(name, address))
        {
            identifier = UniqueIdentifierFromHardwareAddress(address);
            found = true;
        }
    }
    if (!found)
    {
        const char* vendor = GetVendorIdentifier();
        if (vendor)
        {
            identifier = vendor;
            found = true;
        }
    }
    return gDeviceInfo.uniqueIdentifier.Set(found ? &identifier : nullptr);
}

const char* GetAdvertisingIdentifier()
{
    // The framework is looked up on every call; without it the last identifier found stays.
    if (Profile().hasAdvertisingFramework)
        gDeviceInfo.advertisingIdentifier = Profile().advertisingIdentifier;
    return gDeviceInfo.advertisingIdentifier.empty() ? nullptr : gDeviceInfo.advertisingIdentifier.c_str();
}

bool IsAdvertisingTrackingEnabled()
{
    if (Profile().hasAdvertisingFramework)
        gDeviceInfo.advertisingTracking = Profile().advertisingTrackingEnabled;
    return gDeviceInfo.advertisingTracking;
}

const char* GetDeviceName() { return CachedProfileText(gDeviceInfo.deviceName, Profile().name); }
const char* GetSystemName() { return CachedProfileText(gDeviceInfo.systemName, Profile().systemName); }
const char* GetSystemVersion() { return CachedProfileText(gDeviceInfo.systemVersion, Profile().systemVersion); }
const char* GetDeviceModel() { return CachedProfileText(gDeviceInfo.model, Profile().model); }

const char* GetOperatingSystemName()
{
    if (!gDeviceInfo.operatingSystemName.known)
    {
        const char* name = GetSystemName();
        const char* version = GetSystemVersion();
        const std::string text = std::string(name ? name : "(null)") + " " + (version ? version : "(null)");
        gDeviceInfo.operatingSystemName.Set(&text);
    }
    return gDeviceInfo.operatingSystemName.Get();
}

int GetDeviceGeneration()
{
    if (gDeviceInfo.generation == 0)
        gDeviceInfo.generation = DeviceGenerationForModel(GetDeviceModel());
    return gDeviceInfo.generation;
}

float GetDeviceDPI()
{
    if (gDeviceInfo.dpi < 0.0f)
        gDeviceInfo.dpi = DeviceDPIFor(GetDeviceModel(), GetDeviceGeneration(), Profile().screenScale);
    return gDeviceInfo.dpi;
}

void GetTargetResolution(int setting, int generation, int screenWidth, int screenHeight, int& width, int& height)
{
    float factor = 1.0f;
    switch (setting)
    {
    case 3: factor = generation == 8 ? 0.6f : generation == 7 ? 0.5f : 0.75f; break;
    case 4: factor = generation == 8 ? 0.8f : generation == 7 ? 0.75f : 1.0f; break;
    case 5: width = 320; height = 480; return;
    case 6: width = 640; height = 960; return;
    case 7: width = 768; height = 1024; return;
    default: break;
    }
    width = static_cast<int>(static_cast<float>(screenWidth) * factor);
    height = static_cast<int>(static_cast<float>(screenHeight) * factor);
}

const char* GetProcessorType()
{
    if (!gDeviceInfo.processorType.known)
    {
        struct utsname info;
        const std::string unknown = "UNKNOWN";
        if (uname(&info) == 0 && info.machine[0])
        {
            const std::string machine = info.machine;
            gDeviceInfo.processorType.Set(&machine);
        }
        else
            gDeviceInfo.processorType.Set(&unknown);
    }
    return gDeviceInfo.processorType.Get();
}

int GetPhysicalMemoryMB()
{
    if (gDeviceInfo.physicalMemoryMB == 0)
        gDeviceInfo.physicalMemoryMB = PhysicalMemoryMBFromPages(sysconf(_SC_PHYS_PAGES), sysconf(_SC_PAGESIZE));
    return gDeviceInfo.physicalMemoryMB;
}

bool IsIPhone()
{
    if (gDeviceInfo.isIPhone < 0)
    {
        const char* model = GetDeviceModel();
        gDeviceInfo.isIPhone = model && BeginsWith(model, "iPhone") ? 1 : 0;
    }
    return gDeviceInfo.isIPhone == 1;
}

bool SupportsVibration()
{
    return IsIPhone();
}

void ResetDeviceInfoCaches()
{
    gDeviceInfo = DeviceInfoCaches();
}
