#pragma once

// The GameKit stand-in. The service's state comes from a profile (JSON, HostJson.h):
//
//   {"localPlayer": {"playerID": "G:1", "alias": "Ann", "underage": false, "authenticated": false,
//                    "authenticates": true, "photo": <image>, "photoError": <error>,
//                    "authenticateError": <error>},
//    "friends": ["G:2"],
//    "players": [{"playerID": "G:2", "alias": "Bob", "isFriend": true, "photo": <image> | "photoError": <error>}],
//    "achievementDescriptions": [{"identifier", "title", "achievedDescription", "unachievedDescription",
//                                 "hidden", "maximumPoints", "image": <image> | "imageError": <error>}],
//    "achievements": [{"identifier", "percentComplete", "completed", "hidden", "lastReportedDate"}],
//    "leaderboards": [{"category", "title", "scores": [<score>], "localPlayerScore": <score>}],
//    "failures": [{"request": "<name>", "domain", "code", "description"}]}
//
// <image> is {"width", "height"} in points with an optional "rgba" list of width x height x 4
// bytes; <error> is {"domain", "code", "description"}; <score> is {"playerID", "value",
// "formattedValue", "date" (seconds since 1970), "rank"}. A failure is consumed by the next
// request of its name: "authenticate", "loadFriends", "loadPlayers", "loadPhoto",
// "loadAchievementDescriptions", "loadDescriptionImage", "loadAchievements", "reportAchievement",
// "resetAchievements", "reportScore", "loadScores". Counts and sizes are bounded (players,
// entries 10000; image sides 1024).
//
// Every completion handler runs on one of the service's worker threads, never on the main
// thread, in the order the requests complete. The service's own state is locked; handlers may
// start new requests.

#include "Platform/Host/PlatformValue.h"
#include "Platform/UIKit/UIKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GameKit
{
struct Error
{
    std::string domain;
    int64_t code = 0;
    std::string description;
};
extern const char kGKErrorDomain[]; // "GKErrorDomain"

// A UIImage: size in points, RGBA8 pixels with the top row first.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct Player
{
    std::string playerID;
    std::string alias;
    bool isFriend = false;
};

struct AchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    double lastReportedDate = 0.0; // seconds since 1970
    bool showsCompletionBanner = false;
};

struct Score
{
    std::string category;
    std::string playerID;
    std::string formattedValue;
    int64_t value = 0;
    double date = 0.0; // seconds since 1970
    int rank = 0;
};

// A GKLeaderboard query; filled by the score load.
struct LeaderboardQuery
{
    std::string category;
    int timeScope = 2;
    int playerScope = 0;
    int rangeStart = 1;
    int rangeLength = 25;
    bool hasPlayerIDs = false;
    std::vector<std::string> playerIDs;
    // Set by the load; loading is read through IsQueryLoading.
    bool loading = false;
    std::string title;
    bool hasTitle = false;
    unsigned maxRange = 0;
    bool hasLocalPlayerScore = false;
    Score localPlayerScore;
};

// The device profile decides whether the player class exists at all.
bool IsPlayerClassAvailable();

// Replaces the service's state; false with error when the profile does not parse (nothing
// changes then).
bool SetProfile(const PlatformValue& profile, std::string& error);
bool LoadProfile(const std::string& path, std::string& error);
// Empties the state: no player, nothing authenticated.
void ResetService();

// The local player.
bool IsLocalPlayerAuthenticated();
std::string GetLocalPlayerAlias();
std::string GetLocalPlayerID();
bool IsLocalPlayerUnderage();

typedef std::function<void(const Error* error)> ErrorHandler;
typedef std::function<void(const Image* photo, const Error* error)> PhotoHandler;

void Authenticate(ErrorHandler handler);
// Friend IDs, or null with an error.
void LoadFriends(std::function<void(const std::vector<std::string>* ids, const Error* error)> handler);
void LoadLocalPlayerPhoto(PhotoHandler handler);
// The known players among the IDs, in the IDs' order; an unknown ID is left out.
void LoadPlayers(const std::vector<std::string>& ids,
                 std::function<void(const std::vector<Player>* players, const Error* error)> handler);
void LoadPlayerPhoto(const std::string& playerID, PhotoHandler handler);
void LoadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>* descriptions, const Error* error)> handler);
void LoadAchievementDescriptionImage(const std::string& identifier, PhotoHandler handler);
void LoadAchievements(std::function<void(const std::vector<Achievement>* achievements, const Error* error)> handler);
// Stores the achievement's progress (completed from 100 percent on) and records the report.
void ReportAchievement(const Achievement& achievement, ErrorHandler handler);
void ResetAchievements(ErrorHandler handler);
void ReportScore(const Score& score, ErrorHandler handler);
// Scores of the query's category: with player IDs those players' scores, else the ranks of the
// range; fills the query's title, maximum range and local score. The query is loading until the
// handler has run.
void LoadScores(std::shared_ptr<LeaderboardQuery> query,
                std::function<void(const std::vector<Score>* scores, const Error* error)> handler);

// isLoading of a query (the load changes it on a worker thread).
bool IsQueryLoading(const LeaderboardQuery& query);

// What the service was asked (tests).
std::vector<Achievement> GetReportedAchievements();
std::vector<Score> GetReportedScores();
std::vector<LeaderboardQuery> GetScoreRequests();
int GetAuthenticateRequestCount();

// Waits until every request, and every request a handler started, has completed; false when
// the time ran out. Any thread but a worker.
bool WaitUntilIdle(double timeoutSeconds);
// Holds every worker back before its next handler until released (tests that need requests to
// overlap).
void HoldWorkers(bool hold);
int GetWorkerCount();

// The GameKit view controllers, presented modally; the input-script event "gamecenter dismiss"
// calls the delegate of the presented one.
class GKViewController : public UIViewController
{
public:
    std::function<void(GKViewController*)> didFinish;
};
class GKAchievementViewController : public GKViewController
{
};
class GKLeaderboardViewController : public GKViewController
{
public:
    void SetCategory(const std::string& category)
    {
        m_Category = category;
        m_CategorySet = true;
    }
    void SetTimeScope(int timeScope)
    {
        m_TimeScope = timeScope;
        m_TimeScopeSet = true;
    }
    const std::string& GetCategory() const { return m_Category; }
    int GetTimeScope() const { return m_TimeScope; }
    bool IsCategorySet() const { return m_CategorySet; }
    bool IsTimeScopeSet() const { return m_TimeScopeSet; }

private:
    std::string m_Category;
    int m_TimeScope = 2;
    bool m_CategorySet = false;
    bool m_TimeScopeSet = false;
};

// The controller currently presented by the GameKit views (null when none); the presenter sets it.
void SetPresentedGameKitController(GKViewController* controller, UIViewController* presenter);
GKViewController* GetPresentedGameKitController();
// Dismisses the presented controller through its delegate (the input script's "gamecenter dismiss").
void DismissPresentedGameKitController();

// Registers "gamecenter dismiss" with the input script.
void RegisterGameKitInputScriptEvents();
}
