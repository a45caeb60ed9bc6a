// Temporary stand-in for the platform layer's clock until the platform layer lands; the platform
// layer's own GetTimeSinceStartup replaces this file.

#include "Classes/PlatformUtilities.h"

#include <chrono>

double GetTimeSinceStartup()
{
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
