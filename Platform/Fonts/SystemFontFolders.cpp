#include "Platform/Fonts/SystemFontFolders.h"

#include "Platform/Host/HostDevice.h"

std::vector<std::string> GetSystemFontFolders()
{
    return HostDevice::Current().GetProfile().fontFolders;
}
