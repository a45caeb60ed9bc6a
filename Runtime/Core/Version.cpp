#include "Runtime/Core/Version.h"

#ifndef VOREL_VERSION_STRING
#define VOREL_VERSION_STRING "0.0.0"
#endif

const char* GetVorelBuildVersion()
{
    return VOREL_VERSION_STRING;
}

const char* GetVorelEngineVersion()
{
    return "4.5.1f3";
}
