#pragma once

// The scripting test Data folder: mainData with the player's managers, the scripting manager
// naming the assemblies and a resource manager whose entries point into "resources.assets"
// (text assets, a game object asset with its transform, a dependency cycle). The object model
// must be up with the player's and the scripting runtime's classes.

#include <string>
#include <vector>

struct ResourceTestEntry
{
    int pathID;            // in "resources.assets"
    const char* path;      // the container key, stored as written
    const char* textName;  // the text asset's name; null for the game object asset
};
extern const ResourceTestEntry kResourceTestEntries[];
extern const int kResourceTestEntryCount;

bool WriteScriptingTestData(const std::string& dataFolder, const std::vector<std::string>& assemblies);
