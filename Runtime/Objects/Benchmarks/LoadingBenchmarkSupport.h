#pragma once

// Start-up shared by the persistence benchmarks: the object model comes up once per process,
// with the stand-in classes of the persistence tests registered.

#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"

#include <cstdarg>

inline int SilentConsole(int, const char*, va_list) { return 0; }

