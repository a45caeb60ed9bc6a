#pragma once

// The script log forwarder that VorelEngine.Application installs in the log, for tests.

#include "Runtime/Core/Log/LogAssert.h"

#include <string>

ScriptLogCallback GetScriptLogForwarder();
// Entries of worker threads that found no free attachment slot and were handed to the main thread.
int GetDeferredScriptLogEntryCount();
// A screenshot name stays inside the Documents folder: relative, without a ".." component.
bool IsScreenshotNameInsideFolder(const std::string& name);
