// Test internal calls of the GameCenter and ad binding tests: what the GameKit stand-in was asked,
// and the live ad counts of the iAd stand-in.

#include "Platform/Ads/iAd.h"
#include "Platform/Social/GameKit.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

#include <sstream>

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
int32_t ICall_VorelTests_GameCenterCalls_LiveBannerViews() { return GetLiveBannerViewCount(); }
int32_t ICall_VorelTests_GameCenterCalls_LiveInterstitials() { return GetLiveInterstitialAdCount(); }
