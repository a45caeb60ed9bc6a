// The GameKit stand-in: profile reading (bad profiles are refused), completions on worker
// threads, injected failures consumed per request, score queries by range and by players.
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostJson.h"
#include "Platform/Social/GameKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace
{
const char kProfile[] = R"({
  "localPlayer": {"playerID": "G:1", "alias": "Ann", "underage": true},
  "friends": ["G:2", "G:3"],
  "players": [{"playerID": "G:2", "alias": "Bob", "isFriend": true, "photo": {"width": 1, "height": 1, "rgba": [1, 2, 3, 4]}},
              {"playerID": "G:3", "alias": "Cy", "photoError": {"domain": "GKErrorDomain", "code": 3, "description": "none"}}],
  "achievements": [{"identifier": "a1", "percentComplete": 50.0, "hidden": false, "lastReportedDate": 86400}],
  "leaderboards": [{"category": "best", "title": "Best", "scores": [
      {"playerID": "G:1", "value": 10, "rank": 1}, {"playerID": "G:2", "value": 9, "rank": 2},
      {"playerID": "G:3", "value": 8, "rank": 3}]}],
  "failures": [{"request": "loadAchievements", "domain": "GKErrorDomain", "code": 1, "description": "offline"}]
})";

bool SetProfileText(const std::string& text, std::string& error)
{
    PlatformValue v;
    if (!ParseHostJson(text.data(), text.size(), "profile", v, error))
        return false;
    return GameKit::SetProfile(v, error);
}

class GameKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(SetProfileText(kProfile, error)) << error;
    }
    void TearDown() override
    {
        GameKit::HoldWorkers(false);
        EXPECT_TRUE(GameKit::WaitUntilIdle(60.0));
        GameKit::ResetService();
    }
};
}

TEST_F(GameKitTest, CompletionsRunOnWorkerThreadsAndFailuresAreConsumedPerRequest)
{
    std::mutex m;
    std::vector<std::string> seen;
    std::atomic<bool> onMain{false};
    const std::thread::id self = std::this_thread::get_id();
    auto note = [&](const std::string& what) {
        onMain = onMain || std::this_thread::get_id() == self || HostApp::IsMainThread();
        std::lock_guard<std::mutex> lock(m);
        seen.push_back(what);
    };
    EXPECT_FALSE(GameKit::IsLocalPlayerAuthenticated());
    GameKit::Authenticate([&](const GameKit::Error* e) { note(e ? "auth failed" : "auth"); });
    ASSERT_TRUE(GameKit::WaitUntilIdle(60.0));
    EXPECT_TRUE(GameKit::IsLocalPlayerAuthenticated());
    GameKit::LoadAchievements([&](const std::vector<GameKit::Achievement>* a, const GameKit::Error* e) {
        note(e ? "achievements " + e->description : "achievements " + std::to_string(a->size()));
    });
    ASSERT_TRUE(GameKit::WaitUntilIdle(60.0));
    GameKit::LoadAchievements([&](const std::vector<GameKit::Achievement>* a, const GameKit::Error* e) {
        note(e ? "achievements " + e->description : "achievements " + std::to_string(a->size()));
    });
    GameKit::LoadPlayerPhoto("G:3", [&](const GameKit::Image* p, const GameKit::Error* e) {
        note(std::string("photo ") + (p ? "image" : "none") + " " + (e ? std::to_string(e->code) : "-"));
    });
    ASSERT_TRUE(GameKit::WaitUntilIdle(60.0));
    std::sort(seen.begin() + 2, seen.end());
    EXPECT_EQ(std::vector<std::string>({"auth", "achievements offline", "achievements 1", "photo none 3"}), seen);
    EXPECT_FALSE(onMain.load());
}

TEST_F(GameKitTest, ScoreQueriesTakeTheRangeOrThePlayersAndStayLoadingUntilTheHandlerRan)
{
    auto ranks = [](std::shared_ptr<GameKit::LeaderboardQuery> q) {
        std::vector<int> out;
        GameKit::HoldWorkers(true);
        GameKit::LoadScores(q, [&out](const std::vector<GameKit::Score>* s, const GameKit::Error*) {
            for (const GameKit::Score& score : *s)
                out.push_back(score.rank);
        });
        EXPECT_TRUE(GameKit::IsQueryLoading(*q));
        GameKit::HoldWorkers(false);
        EXPECT_TRUE(GameKit::WaitUntilIdle(60.0));
        EXPECT_FALSE(GameKit::IsQueryLoading(*q));
        return out;
    };
    auto q = std::make_shared<GameKit::LeaderboardQuery>();
    q->category = "best";
    q->rangeStart = 2;
    q->rangeLength = 5;
    EXPECT_EQ(std::vector<int>({2, 3}), ranks(q));
    EXPECT_EQ("Best", q->title);
    EXPECT_EQ(3u, q->maxRange);
    auto byPlayers = std::make_shared<GameKit::LeaderboardQuery>();
    byPlayers->category = "best";
    byPlayers->hasPlayerIDs = true;
    byPlayers->playerIDs = {"G:3", "G:1"};
    EXPECT_EQ(std::vector<int>({1, 3}), ranks(byPlayers));
    EXPECT_EQ(2u, GameKit::GetScoreRequests().size());
}

TEST(GameKitProfile, BadProfilesAreRefusedAndLeaveTheServiceAsItWas)
{
    std::string error;
    ASSERT_TRUE(SetProfileText(kProfile, error)) << error;
    const std::string bad[] = {
        "[]",
        "{\"localPlayer\": []}",
        "{\"localPlayer\": {\"alias\": 5}}",
        "{\"friends\": [1]}",
        "{\"players\": [{\"photo\": {\"width\": 100000, \"height\": 1}}]}",
        "{\"players\": [{\"photo\": {\"width\": 2, \"height\": 1, \"rgba\": [1, 2, 3]}}]}",
        "{\"players\": [{\"photo\": {\"width\": 1, \"height\": 1, \"rgba\": [1, 2, 3, 300]}}]}",
        "{\"achievements\": [{\"percentComplete\": \"x\"}]}",
        "{\"leaderboards\": [{\"scores\": [{\"rank\": -1}]}]}",
        "{\"failures\": [{\"code\": 1}]}",
        "{\"friends\": [" + [] {
            std::string s;
            for (int i = 0; i < 10001; ++i)
                s += (i ? ",\"x\"" : "\"x\"");
            return s;
        }() + "]}",
    };
    for (const std::string& text : bad)
    {
        EXPECT_FALSE(SetProfileText(text, error)) << text.substr(0, 80);
        EXPECT_EQ("Ann", GameKit::GetLocalPlayerAlias()) << text.substr(0, 80);
    }
    // Truncated and flipped profiles: refused or read, never a crash.
    const std::string profile = kProfile;
    for (size_t n = 0; n + 1 < profile.size(); n += 7)
        EXPECT_FALSE(SetProfileText(profile.substr(0, n), error));
    std::mt19937 random(11);
    for (int round = 0; round < 500; ++round)
    {
        std::string flipped = profile;
        flipped[random() % flipped.size()] ^= char(1 << (random() % 8));
        SetProfileText(flipped, error);
    }
    GameKit::ResetService();
}
