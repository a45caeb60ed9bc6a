#pragma once

// The fixed answers of this platform that scripts and the platform layer read: the runtime
// platform number and what the device supports.

int GetRuntimePlatform();                 // 8
bool IsWebPlayerPlatform(int platform);   // true for 3, 4 and 5
namespace SystemInfo
{
bool GetSupportsAccelerometer();          // true
bool GetSupportsLocationService();        // true
int GetDeviceType();                      // 1, handheld
}
