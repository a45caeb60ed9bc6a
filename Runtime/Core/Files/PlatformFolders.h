#pragma once

#include <string>

// Device and folder queries the core services ask of the host. Any thread may call them; the
// folder queries read the environment on each call, so set the environment before threads start.
//
// Bundle path (the folder that holds "Data"), first match wins:
//   1. the path given to SetBundlePath (the player passes its "-bundlePath <folder>" argument),
//   2. the environment variable VOREL_BUNDLE_PATH,
//   3. the folder of the running executable.
// Documents and caches folders follow the XDG base-directory layout with an application subfolder:
//   documents: $XDG_DATA_HOME/vorel  (default $HOME/.local/share/vorel)
//   caches:    $XDG_CACHE_HOME/vorel (default $HOME/.cache/vorel)
//   library:   $XDG_STATE_HOME/vorel (default $HOME/.local/state/vorel); holds "Preferences"
// A relative XDG value is ignored, as the XDG rules require. The folders are not created here.

// Processors this process may run on (its CPU affinity set), at least 1.
int GetProcessorCount();

// The bundle path without a trailing slash.
std::string GetBundlePath();

// Overrides the bundle path; an empty path removes the override. Call during start-up.
void SetBundlePath(const std::string& path);

// The application's documents / caches / library folder, empty when neither the XDG variable nor HOME is set.
std::string GetDocumentsFolderPath();
std::string GetCachesFolderPath();
std::string GetLibraryFolderPath();
