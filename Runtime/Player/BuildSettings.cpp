#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

#include <cstdio>


BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , isEmbedded(false)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , usesOnMouseEvents(true)
    , m_Version("1.6.0")
{
}

void BuildSettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    RebuildLevelFiles();
}

void BuildSettings::RebuildLevelFiles()
{
    levelFiles = levels;
    if (levelFiles.empty())
    {
        levelFiles.push_back("mainData");
        levels.assign(1, std::string());
        return;
    }
    levelFiles[0] = "mainData";
    for (size_t i = 1; i < levelFiles.size(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "level%d", int(i - 1));
        levelFiles[i] = name;
    }
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || index >= int(levelFiles.size()))
        return std::string();
    return levelFiles[size_t(index)];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= int(levels.size()))
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(levels[size_t(index)]));
}

uint32_t BuildSettings::GetRuntimeClassHash(int classID) const
{
    const auto found = runtimeClassHashes.find(classID);
    return found == runtimeClassHashes.end() ? 0u : found->second;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
VOREL_IMPLEMENT_CLASS(BuildSettings, nullptr, nullptr, nullptr)

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerFromContext(ManagerSlot::BuildSettings));
}

BuildSettings& GetBuildSettings() { return *GetBuildSettingsPtr(); }

int Application::FindLevelIndexByName(const std::string& name)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (!settings)
        return -1;
    for (int index = 0; index < settings->GetLevelCount(); ++index)
    {
        const std::string levelName = settings->GetLevelName(index);
        if (levelName.size() == name.size() && StrICmp(levelName.c_str(), name.c_str()) == 0)
            return index;
    }
    return -1;
}
