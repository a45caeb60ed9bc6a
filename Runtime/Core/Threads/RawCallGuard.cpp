#include "Runtime/Core/Threads/RawCallGuard.h"

#if VOREL_RAW_CALL_GUARD
#include <cstdio>
#include <cstdlib>

const char*& RawCallNameOfThisThread()
{
    static thread_local const char* name = nullptr;
    return name;
}

void CheckNotInsideRawCall(const char* what)
{
    if (const char* call = RawCallNameOfThisThread())
    {
        fprintf(stderr, "%s reached inside the raw internal call %s\n", what, call);
        abort();
    }
}
#endif
