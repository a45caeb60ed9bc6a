#pragma once

#include <string>

// The application's folders behind the script API's path properties. Called from the main thread
// after start-up; the folder locations come from the folder lookup (Runtime/Core/Files/PlatformFolders.h).

// <bundle>/Data
std::string GetDataPath();

namespace Application
{
// <bundle>/Data/Raw
std::string GetStreamingAssetsPath();
}

// The documents / caches folder, created when missing; empty when the platform gives none or the
// folder cannot be created.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();
