#pragma once

// Level (scene) loading. The first level is "mainData", the level of build index N >= 1 is
// "level%d" with N - 1, each with a shared-assets file "sharedassets%d.assets" (build index) whose
// object of local ID 1 is a PreloadData listing the assets to load first; levels streamed from the
// web are the persistent manager's stream files "BuildPlayer-<name>" and
// "BuildPlayer-<name>.sharedAssets". Every load is a PreloadLevelOperation on the loading thread:
// the thread reads the objects, the main thread then, by mode, destroys the scene (keeping the
// objects marked do-not-destroy-on-load), awakes the new objects, merges lightmaps for additive
// loads and tells the scripts. Everything but Perform runs on the main thread.

#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Persistence/LoadingProgress.h"
#include "Runtime/Player/PreloadManager.h"

#include <string>
#include <vector>

struct LevelState
{
    int loadedLevel = -1;                 // build index; -1 before any load and for a streamed level
    std::vector<int> dontDestroyOnLoad;   // instance IDs kept across loads
    bool isStreamedLevel = false;
    std::string loadedLevelName;          // of the loaded streamed level
    std::string pendingStreamedLevelName; // of the streamed level being loaded

    void Reset(int levelIndex);
};
LevelState& GetLevelState();
void ResetLevelState(int levelIndex);

// Class 150: the assets of a level to load before its objects.
class PreloadData : public NamedObject
{
    VOREL_OBJECT_CLASS(PreloadData, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    bool BooleanClassQuery() const override { return true; }

    std::vector<PPtr<Object>> m_Assets;
};

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum Mode : int
    {
        kLoadLevel = 0,          // replaces the scene
        kLoadLevelAdditive = 1,
        kLoadMainData = 2,       // the first level at start-up
        kLoadAssetBundle = 3,    // assets only, no level path
        kLoadLevelAdditiveAlt = 5
    };

    PreloadLevelOperation();

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !levelPath.empty(); }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_release); }
    // Live while the thread reads: 0.9 x finished / total.
    float GetProgress() override;

    std::vector<int> preloadInstanceIDs;
    int levelIndex = -1;
    std::string levelPath;
    std::string sharedAssetsPath;
    int mode = kLoadLevel;
    bool mustCompleteNextFrame = false;
    AwakeQueue awakeQueue;

private:
    void ChooseLevelObjects(std::vector<int32_t>& pathIDs);
    void LoadLevelMainThread();
    void IntegrateMainData();
    void IntegrateAdditiveLevel();
    void LoadLevelObjects();
    void AwakeLevelObjects();
    void MergeLevelLightmapSettings();

    std::atomic<bool> m_AllowSceneActivation;
    // Counted by the readers while Perform runs; read for GetProgress meanwhile.
    LoadingProgress m_LoadingProgress;
    std::atomic<bool> m_ProgressLive;
};

// Clears the outputs (index -1). A streamed level by name first, then the build level of the
// index, or of the name when the index is -1; false (after the build-settings error) otherwise.
bool ResolveLevelPath(const std::string& name, int index, std::string& levelPath, std::string& sharedAssetsPath,
                      int& outIndex);
// A queued level operation; the caller holds one reference.
PreloadLevelOperation* CreateLevelLoadOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                                int levelIndex, int mode, bool mustCompleteNextFrame);
// The script API's level load: null (nothing queued) when the level cannot be resolved.
PreloadLevelOperation* LoadLevelAsync(const std::string& name, int index, bool additive, bool mustCompleteNextFrame);
// Appends the object's instance ID (0 for none) to the kept list.
void DontDestroyOnLoadInstanceID(Object* object);

// Destroys the scene's game objects (not do-not-save, not persistent) and level managers and
// prints "UnloadTime: <ms> ms".
void DestroyWorld();
// The clean-up after a level replaced the scene, ending with the quality settings' apply.
void PostLevelLoad();
// Start-up: mainData as the first level (mode 2), waited for.
void LoadMainDataAndWait();

// Fills the loading rows of the player-loop hooks.
void RegisterLevelLoadingPlayerHooks();

namespace Application
{
int GetLoadedLevel();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLevelStreamed(const std::string& name);
bool GetIsLoadingLevel();
}
