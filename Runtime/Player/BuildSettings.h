#pragma once

// Class 141, the global manager that lists the build's scenes and how the player was built
// (slot 10). The first scene lives in "mainData", every later one in a file named "level%d".
// Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BuildSettings : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    // Rebuilds the level files from the levels.
    void AfterLoad(AwakeFromLoadMode mode) override;

    int GetLevelCount() const { return int(levels.size()); }
    // The serialized file that holds the scene, or "" for an index out of range.
    std::string GetLevelPathName(int index) const;
    // The scene's path without folders and extension, or "" for an index out of range.
    std::string GetLevelName(int index) const;
    // The stored hash of the class, or 0.
    uint32_t GetRuntimeClassHash(int classID) const;

    // The scenes in build order, as the paths given at build time.
    std::vector<std::string> levels;
    // Per scene, the file that holds it; not stored.
    std::vector<std::string> levelFiles;
    std::map<int32_t, uint32_t> runtimeClassHashes;
    bool isEmbedded;
    bool enableDynamicBatching;
    bool isDebugBuild;
    // The player loop sends mouse events to scripts only when set.
    bool usesOnMouseEvents;
    std::string m_Version;

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void RebuildLevelFiles();
};

template<class TransferFunction>
void BuildSettings::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(levels, "levels");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemapping)
        return;  // no references
    else if constexpr (TransferFunction::kIsReading)
    {
        // Truncated data leaves the settings as they were.
        std::vector<std::string> oldLevels = levels;
        std::map<int32_t, uint32_t> oldHashes = runtimeClassHashes;
        const bool oldFlags[4] = {isEmbedded, enableDynamicBatching, isDebugBuild, usesOnMouseEvents};
        std::string oldVersion = m_Version;
        TransferFields(transfer);
        if (transfer.IsCorrupted())
        {
            VOREL_ERROR_OBJECT("BuildSettings data is corrupted: the build settings are left unchanged",
                               GetInstanceID());
            levels = std::move(oldLevels);
            runtimeClassHashes = std::move(oldHashes);
            isEmbedded = oldFlags[0];
            enableDynamicBatching = oldFlags[1];
            isDebugBuild = oldFlags[2];
            usesOnMouseEvents = oldFlags[3];
            m_Version = std::move(oldVersion);
        }
    }
    else
        TransferFields(transfer);
}

// The manager of slot 10, or null before the global managers are loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();

namespace Application
{
// The index of the first scene whose name (BuildSettings::GetLevelName) equals the name, ASCII
// case ignored; -1 when none does or there are no build settings.
int FindLevelIndexByName(const std::string& name);
}
