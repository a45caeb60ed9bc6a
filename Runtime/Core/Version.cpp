#include "Runtime/Core/Version.h"

#ifndef VOREL_BUILD_IDENTIFIER
#define VOREL_BUILD_IDENTIFIER "000000000000"
#endif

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

const char* GetVorelBuildIdentifier()
{
    return VOREL_BUILD_IDENTIFIER;
}
