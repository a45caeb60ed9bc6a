#include "Runtime/Core/Utilities/CopyBuffer.h"

namespace
{
std::string gCopyBuffer;
}

std::string GetSystemCopyBuffer()
{
    return gCopyBuffer;
}

void SetSystemCopyBuffer(const char* text)
{
    gCopyBuffer = text ? text : "";
}
