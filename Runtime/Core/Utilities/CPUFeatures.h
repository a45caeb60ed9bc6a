#pragma once

// The processor's optional instruction sets, read once per process, for kernels chosen at run
// time (the code of such a kernel is compiled for the set with a target attribute).

inline bool CPUSupportsAVX2()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
#else
    return false;
#endif
}
