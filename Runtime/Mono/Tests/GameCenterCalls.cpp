// Test internal calls of the GameCenter and ad binding tests: what the GameKit stand-in was asked,
// the live ad counts of the iAd stand-in, the service's profile and presented views, and the
// standard output the GameCenter layer prints to.

#include "Classes/GameCenter/GameCenterQueue.h"
#include "Platform/Ads/iAd.h"
#include "Platform/Host/HostJson.h"
#include "Platform/Social/GameKit.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

MonoString* ICall_VorelTests_GameCenterCalls_ReportedScores()
{
    std::ostringstream out;
    for (const GameKit::Score& score : GameKit::GetReportedScores())
        out << score.value << '|' << score.category << '\n';
    return StdStringToScriptingString(out.str());
}

MonoString* ICall_VorelTests_GameCenterCalls_ReportedAchievements()
{
    std::ostringstream out;
    for (const GameKit::Achievement& achievement : GameKit::GetReportedAchievements())
        out << achievement.identifier << '|' << achievement.percentComplete << '\n';
    return StdStringToScriptingString(out.str());
}

MonoString* ICall_VorelTests_GameCenterCalls_ScoreRequests()
{
    std::ostringstream out;
    for (const GameKit::LeaderboardQuery& query : GameKit::GetScoreRequests())
    {
        out << query.category << '|' << query.rangeStart << '|' << query.rangeLength << '|' << query.playerScope << '|'
            << query.timeScope << '|';
        for (const std::string& id : query.playerIDs)
            out << id << ',';
        out << '\n';
    }
    return StdStringToScriptingString(out.str());
}

int32_t ICall_VorelTests_GameCenterCalls_AuthenticateRequestCount() { return GameKit::GetAuthenticateRequestCount(); }
MonoBoolean ICall_VorelTests_GameCenterCalls_WaitUntilIdle() { return GameKit::WaitUntilIdle(30.0); }
void ICall_VorelTests_GameCenterCalls_HoldWorkers(MonoBoolean hold) { GameKit::HoldWorkers(hold); }
int32_t ICall_VorelTests_GameCenterCalls_LiveBannerViews() { return GetLiveBannerViewCount(); }
int32_t ICall_VorelTests_GameCenterCalls_LiveInterstitials() { return GetLiveInterstitialAdCount(); }

// The GameKit service's state from a JSON profile; the error text, "" when it was taken.
MonoString* ICall_VorelTests_GameCenterCalls_SetProfile(MonoString* json)
{
    const std::string text = MonoStringToUTF8String(json);
    PlatformValue value;
    std::string error;
    if (ParseHostJson(text.data(), text.size(), "test profile", value, error))
        GameKit::SetProfile(value, error);
    return StdStringToScriptingString(error);
}

// The presented GameKit view: "", "achievements", or "leaderboard|category|time scope" with "-" for
// a category that was not set.
MonoString* ICall_VorelTests_GameCenterCalls_PresentedController()
{
    GameKit::GKViewController* controller = GameKit::GetPresentedGameKitController();
    if (!controller)
        return StdStringToScriptingString("");
    if (dynamic_cast<GameKit::GKAchievementViewController*>(controller))
        return StdStringToScriptingString("achievements");
    std::ostringstream out;
    if (GameKit::GKLeaderboardViewController* board = dynamic_cast<GameKit::GKLeaderboardViewController*>(controller))
        out << "leaderboard|" << (board->IsCategorySet() ? board->GetCategory() : "-") << '|' << board->GetTimeScope();
    else
        out << "other";
    return StdStringToScriptingString(out.str());
}

void ICall_VorelTests_GameCenterCalls_DismissPresented() { GameKit::DismissPresentedGameKitController(); }

// Whether the last reported achievement asked for the completion banner; -1 when none was reported.
int32_t ICall_VorelTests_GameCenterCalls_LastAchievementBanner()
{
    const std::vector<GameKit::Achievement> reported = GameKit::GetReportedAchievements();
    return reported.empty() ? -1 : int32_t(reported.back().showsCompletionBanner);
}

namespace
{
int s_SavedStdout = -1;
std::string s_StdoutFile;
}

// The process's standard output goes into a file until StopStdoutCapture answers its text.
void ICall_VorelTests_GameCenterCalls_StartStdoutCapture()
{
    if (s_SavedStdout >= 0)
        return;
    char path[] = "/tmp/vorel-stdout-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        return;
    fflush(stdout);
    s_SavedStdout = dup(1);
    dup2(file, 1);
    close(file);
    s_StdoutFile = path;
}

MonoString* ICall_VorelTests_GameCenterCalls_StopStdoutCapture()
{
    if (s_SavedStdout < 0)
        return StdStringToScriptingString("");
    fflush(stdout);
    dup2(s_SavedStdout, 1);
    close(s_SavedStdout);
    s_SavedStdout = -1;
    std::ifstream in(s_StdoutFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(s_StdoutFile.c_str());
    return StdStringToScriptingString(text);
}

int32_t ICall_VorelTests_GameCenterCalls_QueuedResults() { return int32_t(GetGameCenterCallbackQueueLength()); }
