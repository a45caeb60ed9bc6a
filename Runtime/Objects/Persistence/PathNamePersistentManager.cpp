#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"

#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"

#include <new>

namespace
{
const char* const kBuiltinResourcePathNames[] = {"library/vorel default resources", "library/vorel_web_old",
                                             "library/vorel editor resources"};
}

bool IsBuiltinResourcePath(const std::string& path)
{
    const std::string lower = ToLowerAscii(path);
    for (const char* builtin : kBuiltinResourcePathNames)
        if (lower == builtin)
            return true;
    return false;
}

PathNamePersistentManager::~PathNamePersistentManager() {}

int PathNamePersistentManager::PathToIndex(const std::string& path, bool create)
{
    OrderedLock lock(GetManagerMutex());
    std::string lower = ToLowerAscii(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(lower);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int index = int(m_IndexToPath.size());
    m_PathToIndex.insert(std::make_pair(std::move(lower), index));
    m_IndexToPath.push_back(path);
    AddFileSlot();
    return index;
}

int PathNamePersistentManager::ExternalReferenceToIndex(const ExternalReference& reference, bool create)
{
    return PathToIndex(reference.pathName, create);
}

std::string PathNamePersistentManager::IndexToPath(int fileIndex)
{
    OrderedLock lock(GetManagerMutex());
    return m_IndexToPath[size_t(fileIndex)];
}

std::string PathNamePersistentManager::IndexToReferencePath(int fileIndex) { return IndexToPath(fileIndex); }

void InitPathNamePersistentManager()
{
    void* memory = VOREL_MALLOC(kMemManager, sizeof(PathNamePersistentManager));
    new (memory) PathNamePersistentManager(0, 2);
}

void RegisterBuiltinResourcePaths(const std::string& applicationFolder)
{
    FilePersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap("library/vorel default resources",
                         AppendPathName(applicationFolder, "Data/vorel default resources"));
    manager.SetPathRemap(ToLowerAscii("Resources/vorel_builtin_extra"), "Resources/vorel_builtin_extra");
}
