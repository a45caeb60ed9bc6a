#include "Runtime/Player/RuntimePlatform.h"

int GetRuntimePlatform() { return 8; }

bool IsWebPlayerPlatform(int platform) { return platform == 3 || platform == 4 || platform == 5; }

namespace SystemInfo
{
bool GetSupportsAccelerometer() { return true; }
bool GetSupportsLocationService() { return true; }
int GetDeviceType() { return 1; }
}
