#pragma once

#include <string>

// Answers about the device for scripts, the graphics device, the statistics report and the
// platform layer: identifiers, names, system, model and generation, screen density, processor and
// memory. Answers that cannot change while the process runs are computed on first use and kept;
// returned strings stay owned here (null stands for "none"). Main thread only.

// Device generation values: 0 unknown, 3 to 20 known models, and these.
enum
{
    kDeviceGenerationUnknown = 0,
    kDeviceGenerationOtherIPhone = 10001,
    kDeviceGenerationOtherIPad = 10002,
    kDeviceGenerationOtherIPod = 10003
};

const char* GetDeviceUniqueIdentifier();
const char* GetVendorIdentifier();
const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();
const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
const char* GetOperatingSystemName(); // "<system name> <system version>"
const char* GetDeviceModel();         // "hw.machine"
int GetDeviceGeneration();
float GetDeviceDPI();
// The resolution preset of a target-resolution setting for the given device generation and
// screen size (the platform start passes the player setting and the main display's size).
void GetTargetResolution(int setting, int generation, int screenWidth, int screenHeight, int& width, int& height);
const char* GetProcessorType();
// The host's processor count (Runtime/Core/Files/PlatformFolders.h: the processors this process
// may run on, else sysconf(_SC_NPROCESSORS_ONLN)).
int GetProcessorCount();
int GetPhysicalMemoryMB();
bool IsIPhone();
bool SupportsVibration();

// The rules behind the cached answers.
int DeviceGenerationForModel(const char* model);
float DeviceDPIFor(const char* model, int generation, float screenScale);
// The identifier of systems before 7.0: MD5 of "XX:XX:XX:XX:XX:XX" as 32 lower-case hex digits.
std::string UniqueIdentifierFromHardwareAddress(const unsigned char address[6]);
// MB of sysconf's physical pages times the page size, in 64-bit arithmetic; 0 when unknown.
int PhysicalMemoryMBFromPages(long long pages, long long pageSize);

// Empties every cache (tests, and a host whose profile was replaced).
void ResetDeviceInfoCaches();
