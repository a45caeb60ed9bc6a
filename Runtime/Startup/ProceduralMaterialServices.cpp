#include "Runtime/Startup/ProceduralMaterialServices.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ProceduralMaterials/ProceduralCacheServices.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

namespace
{
void ProceduralUpdateRow()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(0);
}
void ProceduralCountLevelLoadRow()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->IncrementLoadGeneration();
}
bool ProceduralHasPendingWorkRow()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system && !system->IsLoadGenerationDone();
}
void ProceduralUpdateStepRow(bool cancel)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(cancel ? 1 : 0);
}
void ProceduralWaitUntilIdleRow(LoadingProgress* progress)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->WaitUntilIdle(progress);
}

double ProceduralGameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

std::string CacheFolder(const std::string& name)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache ? cache->GetPath(name, true) : std::string();
}
bool CacheReadInfo(const std::string& folder, std::vector<std::string>* names)
{
    return ReadCacheInfoFile(folder, nullptr, names);
}
void CacheWriteInfo(const std::string& folder, const std::vector<std::string>& names)
{
    UpdateCacheInfoTimestamp(folder, names);
}
bool CacheReserveSpace(uint64_t bytes)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache && cache->FreeSpace(bytes);
}
void CacheUpdateEntryTime(const std::string& folder)
{
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->UpdateEntryTime(folder);
}
void CacheSetNoBackup(const std::string& path) { SetNoBackupFileAttribute(path.c_str()); }
} // namespace

void FillProceduralMaterialPlayerHooks(SubstanceSystem* system)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    const bool on = system != nullptr;
    hooks.ProceduralMaterialUpdate = on ? &ProceduralUpdateRow : nullptr;
    hooks.ProceduralMaterialCountLevelLoad = on ? &ProceduralCountLevelLoadRow : nullptr;
    hooks.ProceduralMaterialHasPendingWork = on ? &ProceduralHasPendingWorkRow : nullptr;
    hooks.ProceduralMaterialUpdateStep = on ? &ProceduralUpdateStepRow : nullptr;
    hooks.ProceduralMaterialWaitUntilIdle = on ? &ProceduralWaitUntilIdleRow : nullptr;
}

void RegisterProceduralMaterialServices()
{
    SetSubstanceTimeSource(&ProceduralGameTime);
    ProceduralCacheServices services;
    services.getFolder = &CacheFolder;
    services.readInfo = &CacheReadInfo;
    services.writeInfo = &CacheWriteInfo;
    services.reserveSpace = &CacheReserveSpace;
    services.updateEntryTime = &CacheUpdateEntryTime;
    services.setNoBackup = &CacheSetNoBackup;
    SetProceduralCacheServices(services);
    SetSubstanceSystemListener(&FillProceduralMaterialPlayerHooks);
}
#else
void RegisterProceduralMaterialServices() {}
void FillProceduralMaterialPlayerHooks(SubstanceSystem*) {}
#endif
