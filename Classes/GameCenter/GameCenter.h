#pragma once

// The native side of the script API's GameCenter platform over the GameKit stand-in
// (Platform/Social/GameKit.h). Results reach the managed GameCenterPlatform in two ways: direct
// calls of its static methods by name from the completion handlers (the handler's thread is
// attached to the runtime for the call), and queued (name, integer) callbacks that the player
// loop delivers one per frame (GameCenterQueue.h). The operations are what the bindings call;
// they run on the main thread. Builds with the managed runtime only.

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace GameKit
{
struct LeaderboardQuery;
}

struct GameCenterSupport
{
    bool supported = false;
    ScriptingGCHandle localPlayerImage = 0; // a Texture2D, or 0
};
GameCenterSupport* GetGameCenterSupport();

void GameCenterAuthenticate(GameCenterSupport* support);
bool IsLocalPlayerAuthenticated(GameCenterSupport* support);
std::string GetLocalPlayerName(GameCenterSupport* support);
std::string GetLocalPlayerID(GameCenterSupport* support);
bool IsLocalPlayerUnderage(GameCenterSupport* support);
ScriptingObjectPtr GetLocalPlayerImage(GameCenterSupport* support);
void LoadGameCenterFriends(GameCenterSupport* support);
void LoadGameCenterUsers(ScriptingArrayPtr playerIDs);
void LoadAchievementDescriptions();
void LoadAchievements();
void ReportAchievementProgress(const char* identifier, double percent);
void ReportScore(int64_t score, const char* category);
void LoadScores(const char* category);
void ShowAchievementsUI();
void ShowLeaderboardUI();
void ShowSpecificLeaderboardUI(const char* category, int timeScope);
void ResetAllAchievements();
void SetShowDefaultAchievementBanner(bool show);

// A GcLeaderboard's native query, made by its binding for each score load.
struct GcLeaderboardHolder
{
    std::shared_ptr<GameKit::LeaderboardQuery> query;
    ScriptingGCHandle scriptObject = 0; // weak: the script object owns the holder
};
void GcLeaderboardReset(GcLeaderboardHolder& holder);
void GcLeaderboardCreate(GcLeaderboardHolder& holder);
void GcLeaderboardCreateWithUsers(GcLeaderboardHolder& holder, ScriptingArrayPtr playerIDs);
void GcLeaderboardSetScriptObject(GcLeaderboardHolder& holder, ScriptingObjectPtr leaderboard);
// Sets category, time scope, player scope and range and starts the load.
void GcLeaderboardSetQuery(GcLeaderboardHolder& holder, const char* category, int rangeStart, int rangeLength,
                           int playerScope, int timeScope);
bool GcLeaderboardIsLoading(const GcLeaderboardHolder& holder);
void GcLeaderboardRelease(GcLeaderboardHolder& holder);

// Installs the delivery of queued callbacks into the managed GameCenterPlatform.
void RegisterGameCenterScripting();
// Forgets the support object's image and the achievement cache (tests; main thread).
void ResetGameCenterStateForTests();
