#pragma once

// The engine's persistent manager, naming serialized files by their path strings. Paths that
// differ only in the case of ASCII letters share one file index; an index keeps the spelling it
// was first given. Created once at engine start (InitPathNamePersistentManager) and deleted at
// shut-down (CleanupPersistentManager); all operations hold the manager mutex.

#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include <map>
#include <string>
#include <vector>

class PathNamePersistentManager : public FilePersistentManager
{
public:
    PathNamePersistentManager(int options, int cacheCount) : FilePersistentManager(options, cacheCount) {}
    ~PathNamePersistentManager() override;

    int PathToIndex(const std::string& path, bool create) override;
    int ExternalReferenceToIndex(const ExternalReference& reference, bool create) override;
    std::string IndexToPath(int fileIndex) override;
    std::string IndexToReferencePath(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToIndex;  // lower-cased path -> file index
    std::vector<std::string> m_IndexToPath;
};

// Creates the engine's manager (label Manager, two cache blocks per file).
void InitPathNamePersistentManager();
// Start-up remaps: the default resources to <applicationFolder>/Data/vorel default resources and
// the extra built-in resources to their relative path under the data folder.
void RegisterBuiltinResourcePaths(const std::string& applicationFolder);
// One of the built-in resource paths, ASCII case ignored.
bool IsBuiltinResourcePath(const std::string& path);
