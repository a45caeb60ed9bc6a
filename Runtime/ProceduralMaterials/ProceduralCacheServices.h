#pragma once

// What the procedural output cache asks of the download cache, which lives on a higher floor and
// fills this record at start-up (Runtime/Startup). Every member may be null: the cache then acts
// as if no cache were in use. Called on the worker; implementations take the cache's own mutex.

#include <cstdint>
#include <string>
#include <vector>

struct ProceduralCacheServices
{
    // The folder of that name inside the cache in use, created when missing; empty on failure.
    std::string (*getFolder)(const std::string& name) = nullptr;
    // The "__info" list of a folder (file names inside it); false (and no names) without one.
    bool (*readInfo)(const std::string& folder, std::vector<std::string>* names) = nullptr;
    // Rewrites "__info" with the names and the current time.
    void (*writeInfo)(const std::string& folder, const std::vector<std::string>& names) = nullptr;
    // Makes room for the bytes in the cache, or answers false.
    bool (*reserveSpace)(uint64_t bytes) = nullptr;
    // Refreshes the folder's entry time in the cache (its last use).
    void (*updateEntryTime)(const std::string& folder) = nullptr;
    // Marks a file as not to be backed up.
    void (*setNoBackup)(const std::string& path) = nullptr;
};

void SetProceduralCacheServices(const ProceduralCacheServices& services);
const ProceduralCacheServices& GetProceduralCacheServices();
