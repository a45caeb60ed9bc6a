// The platform services with the managed runtime: the notification conversions over real
// managed values, and GameCenter over the GameKit stand-in observed on the managed receivers.
// The runtime starts once (main below). With VOREL_TEST_NO_GAMEKIT set the device has no GameKit
// player class; ctest runs the unsupported cases that way in a process of their own.
#include "Classes/GameCenter/GameCenter.h"
#include "Classes/GameCenter/GameCenterQueue.h"
#include "Classes/Notifications/NotificationScripting.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Classes/PlatformServices.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostJson.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Social/GameKit.h"
#include "Runtime/Core/Tests/LogConsoleCapture.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <atomic>
#include <thread>
#include <vector>
#include <cstdlib>
#include <cstring>

namespace
{
MonoClass* TestClass(const char* name)
{
    return GetMonoManagerPtr()->FindClassInAssemblies("VorelTests", name);
}

MonoObject* CallStatic(const char* klass, const char* method, void** args = nullptr, int count = 0)
{
    MonoMethod* m = mono_class_get_method_from_name(TestClass(klass), method, count);
    EXPECT_NE(nullptr, m) << klass << "." << method;
    if (!m)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &exception);
    EXPECT_EQ(nullptr, exception) << klass << "." << method;
    return result;
}

std::string Describe(MonoObject* value)
{
    void* args[] = {value};
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("NotificationValues", "Describe", args, 1)));
}

// Converts and answers the raise's message, or "" when nothing was raised.
template<class F>
std::string RaisedBy(F convert)
{
    try
    {
        convert();
    }
    catch (const ScriptingRaise& raise)
    {
        return raise.GetMessage();
    }
    return "";
}

std::vector<std::string> TakeLog()
{
    MonoArray* lines = reinterpret_cast<MonoArray*>(CallStatic("GameCenterReceiverLog", "Take"));
    std::vector<std::string> out;
    for (size_t i = 0; lines && i < GetScriptingArrayLength(lines); ++i)
        out.push_back(ScriptingStringToUTF8(GetScriptingArrayStringElement(lines, i)));
    return out;
}

bool AttachCountsAreZero()
{
    int counts[kScriptingAttachSlotCount];
    GetScriptingAttachCounts(counts);
    for (int c : counts)
        if (c != 0)
            return false;
    return true;
}

PlatformValue Json(const char* text)
{
    PlatformValue v;
    std::string error;
    EXPECT_TRUE(ParseHostJson(text, strlen(text), "json", v, error)) << error;
    return v;
}
}

TEST(NotificationConversions, SupportedManagedValuesRoundTripThroughPlatformValues)
{
    MonoObject* table = CallStatic("NotificationValues", "Supported");
    PlatformValue v = ScriptObjectToNSObject(table);
    ASSERT_EQ(PlatformValue::kDictionary, v.GetType());
    const struct
    {
        const char* key;
        PlatformValue::Type type;
        char encoding;
    } rows[] = {{"text", PlatformValue::kString, 0},  {"date", PlatformValue::kDate, 0},
                {"int", PlatformValue::kNumber, 'i'}, {"long", PlatformValue::kNumber, 'q'},
                {"single", PlatformValue::kNumber, 'f'}, {"double", PlatformValue::kNumber, 'd'},
                {"bool", PlatformValue::kNumber, 'c'}, {"bytes", PlatformValue::kData, 0},
                {"noBytes", PlatformValue::kArray, 0}, {"list", PlatformValue::kArray, 0},
                {"generic", PlatformValue::kDictionary, 0}};
    for (const auto& r : rows)
    {
        const PlatformValue* e = v.Find(r.key);
        ASSERT_NE(nullptr, e) << r.key;
        EXPECT_EQ(r.type, e->GetType()) << r.key;
        EXPECT_EQ(r.encoding, e->GetEncoding()) << r.key;
    }
    EXPECT_EQ(nullptr, v.Find("missing"));
    EXPECT_EQ(0.0, v.Find("date")->GetDate());
    EXPECT_EQ((1LL << 40) + 1, v.Find("long")->LongLongValue()); // kept whole
    EXPECT_EQ(std::string("\x01\x02\xFF", 3), v.Find("bytes")->GetBytes());
    EXPECT_EQ(0u, v.Find("noBytes")->GetCount());
    EXPECT_EQ(2u, v.Find("list")->GetCount()); // the null element is left out
    EXPECT_EQ(5, v.Find("generic")->Find("k")->IntValue());
    EXPECT_EQ("caf\xC3\xA9", v.Find("text")->GetBytes());

    // And back: the same values, the date at its ticks.
    EXPECT_EQ("{bool=Boolean:True bytes=[Byte:1 Byte:2 Byte:255] date=DateTime:631139040000000000 double=Double:2.25 "
              "generic={k=Int32:5} int=Int32:7 list=[Int32:1 String:two] long=Int64:1099511627777 noBytes=[] "
              "single=Single:1.5 text=String:caf\xC3\xA9}",
              Describe(NSDictionaryToScriptHashtable(&v)));
}

TEST(NotificationConversions, UnsupportedValuesRaiseAndShortNumbersAreLeftOut)
{
    EXPECT_EQ("Invalid key/value type.",
              RaisedBy([] { ScriptObjectToNSObject(CallStatic("NotificationValues", "MixedBytes")); }));
    EXPECT_EQ("Invalid key/value type.",
              RaisedBy([] { ScriptObjectToNSObject(CallStatic("NotificationValues", "Unsupported")); }));
    EXPECT_EQ("Invalid key/value type.",
              RaisedBy([] { ScriptObjectToNSObject(CallStatic("NotificationValues", "NonStringKey")); }));
    PlatformValue platform = PlatformValue::MakeDictionary();
    platform.Set("short", PlatformValue::Short(3));
    platform.Set("unsigned", PlatformValue::UnsignedInt(4));
    platform.Set("kept", PlatformValue::Int(5));
    platform.Set("nested", PlatformValue::MakeArray({PlatformValue::Short(1), PlatformValue::Date(-0.5)}));
    EXPECT_EQ("{kept=Int32:5 nested=[DateTime:631139039995000000]}", Describe(NSDictionaryToScriptHashtable(&platform)));
    EXPECT_EQ("{}", Describe(NSDictionaryToScriptHashtable(nullptr)));
}

TEST(NotificationConversions, UserInfoOfLocalAndRemoteNotifications)
{
    LocalNotificationHolder h;
    CreateLocalNotification(h);
    ASSERT_NE(nullptr, h.notification);
    EXPECT_EQ("{}", Describe(GetLocalNotificationUserInfo(h)));
    SetLocalNotificationUserInfo(h, CallStatic("NotificationValues", "Supported"));
    EXPECT_EQ(11u, GetLocalNotificationUserInfoValue(h).GetDictionary().size());
    SetLocalNotificationUserInfo(h, nullptr); // a null dictionary clears
    EXPECT_TRUE(GetLocalNotificationUserInfoValue(h).IsNone());
    EXPECT_EQ("{}", Describe(GetLocalNotificationUserInfo(h)));
    DestroyLocalNotification(h);
    EXPECT_EQ(nullptr, GetLocalNotificationUserInfo(h)); // no notification: null

    RemoteNotificationRecord* r = ParseRemoteNotification(Json("{\"aps\": {\"alert\": \"a\"}, \"level\": 3, \"tags\": [\"x\"]}"));
    EXPECT_EQ("{level=Int32:3 tags=[String:x]}", Describe(GetRemoteNotificationUserInfo(*r)));
    delete r;
}

namespace
{
const char kProfile[] = R"({
  "localPlayer": {"playerID": "G:1", "alias": "Ann", "underage": true,
                  "photo": {"width": 2, "height": 1, "rgba": [255, 0, 0, 255, 0, 0, 255, 255]}},
  "friends": ["G:2", "G:3"],
  "players": [{"playerID": "G:2", "alias": "Bob", "isFriend": true, "photo": {"width": 3, "height": 2}},
              {"playerID": "G:3", "alias": "Cy", "isFriend": true,
               "photoError": {"domain": "GKErrorDomain", "code": 3, "description": "no photo"}},
              {"playerID": "G:4", "alias": "Di"}],
  "achievementDescriptions": [{"identifier": "first", "title": "First", "achievedDescription": "done",
                               "unachievedDescription": "todo", "hidden": true, "maximumPoints": 10,
                               "image": {"width": 4, "height": 4}}],
  "achievements": [{"identifier": "half", "percentComplete": 50.0, "lastReportedDate": 86400.7},
                   {"identifier": "full", "percentComplete": 100.0, "completed": true}],
  "leaderboards": [{"category": "best", "title": "Best Times",
                    "scores": [{"playerID": "G:1", "value": 8589934591, "formattedValue": "8.6G", "date": 60, "rank": 1},
                               {"playerID": "G:2", "value": 5, "formattedValue": "5", "date": 61, "rank": 2}],
                    "localPlayerScore": {"playerID": "G:1", "value": 8589934591, "formattedValue": "8.6G", "date": 60, "rank": 1}}]
})";

class GameCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        PlatformValue profile = Json(kProfile);
        ASSERT_TRUE(GameKit::SetProfile(profile, error)) << error;
        ResetGameCenterStateForTests();
        CallStatic("GameCenterReceiverLog", "Install");
        while (GetGameCenterCallbackQueueLength() > 0)
            ProcessGameCenterCallbacks();
        TakeLog();
    }
    void TearDown() override
    {
        EXPECT_TRUE(GameKit::WaitUntilIdle(120.0));
        while (GetGameCenterCallbackQueueLength() > 0)
            ProcessGameCenterCallbacks();
        EXPECT_TRUE(AttachCountsAreZero());
        GameKit::ResetService();
    }
    // Waits for the stand-in, then runs frames until the queue is empty; answers the log.
    static std::vector<std::string> Settle()
    {
        EXPECT_TRUE(GameKit::WaitUntilIdle(120.0));
        while (GetGameCenterCallbackQueueLength() > 0)
            ProcessGameCenterCallbacks();
        EXPECT_TRUE(AttachCountsAreZero()); // every completion thread detached again
        return TakeLog();
    }
    static void Authenticate()
    {
        GameCenterAuthenticate(GetGameCenterSupport());
        Settle();
    }
};

Texture2D* TextureOf(MonoObject* wrapper)
{
    return static_cast<Texture2D*>(ScriptingObjectToObject(wrapper));
}
}

TEST_F(GameCenterTest, AuthenticationAnswersQueuedThenAtOnceAndFillsTheLocalPlayer)
{
    GameCenterSupport* support = GetGameCenterSupport();
    ASSERT_TRUE(support->supported);
    EXPECT_FALSE(IsLocalPlayerAuthenticated(support));
    GameCenterAuthenticate(support);
    EXPECT_TRUE(TakeLog().empty()); // queued, not direct
    EXPECT_EQ(std::vector<std::string>({"Authenticate True"}), Settle());
    EXPECT_TRUE(IsLocalPlayerAuthenticated(support));
    EXPECT_EQ("Ann", GetLocalPlayerName(support));
    EXPECT_EQ("G:1", GetLocalPlayerID(support));
    EXPECT_TRUE(IsLocalPlayerUnderage(support));
    Texture2D* photo = TextureOf(GetLocalPlayerImage(support));
    ASSERT_NE(nullptr, photo);
    EXPECT_EQ(2, photo->GetDataWidth());
    EXPECT_EQ(1, photo->GetDataHeight());
    // Already authenticated: the answer comes in the same call.
    GameCenterAuthenticate(support);
    EXPECT_EQ(std::vector<std::string>({"Authenticate True"}), TakeLog());
}

TEST_F(GameCenterTest, ACompletionWhoseThreadTheRuntimeRefusesIsDroppedWithOneError)
{
    // Four other threads hold every attach slot, so the completion thread's attach fails.
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    for (int i = 0; i < kScriptingAttachSlotCount; ++i)
        holders.emplace_back([&] {
            EXPECT_NE(nullptr, AttachThreadToRuntimeSlot(mono_get_root_domain()));
            ++holding;
            while (!release)
                std::this_thread::yield();
            ScriptingThreadDetachIfAttached();
        });
    while (holding < kScriptingAttachSlotCount)
        std::this_thread::yield();
    std::string console;
    {
        ConsolePipeCapture capture;
        GameCenterAuthenticate(GetGameCenterSupport());
        EXPECT_TRUE(GameKit::WaitUntilIdle(120.0));
        console = capture.Finish();
    }
    release = true;
    for (std::thread& holder : holders)
        holder.join();
    const char* error = "GameCenter: the completion LoadLocalPlayerPhoto was dropped: its thread could not be "
                        "attached to the scripting runtime";
    const size_t first = console.find(error);
    EXPECT_NE(std::string::npos, first) << console;
    EXPECT_EQ(std::string::npos, console.find(error, first + 1)) << console;
    // Nothing reached the scripts: no queued answer, no script call.
    EXPECT_EQ(0u, GetGameCenterCallbackQueueLength());
    EXPECT_TRUE(Settle().empty());
    // Later calls work as before.
    GameCenterAuthenticate(GetGameCenterSupport());
    EXPECT_EQ(std::vector<std::string>({"Authenticate True"}), TakeLog());
}

TEST_F(GameCenterTest, ThreeQueuedCompletionsReachScriptsInThreeFrames)
{
    Authenticate();
    ReportScore(10, "best");
    EXPECT_TRUE(GameKit::WaitUntilIdle(120.0));
    ResetAllAchievements();
    EXPECT_TRUE(GameKit::WaitUntilIdle(120.0));
    ReportScore(11, "best");
    EXPECT_TRUE(GameKit::WaitUntilIdle(120.0));
    ASSERT_EQ(3u, GetGameCenterCallbackQueueLength());
    std::vector<std::vector<std::string>> frames;
    // Real player-loop frames, with the row the platform's registration fills.
    PlayerLoopHooks saved = GetPlayerLoopHooks();
    RegisterPlatformPlayerHooks();
    ASSERT_EQ(&ProcessGameCenterCallbacks, GetPlayerLoopHooks().ProcessGameCenterCallbacks);
    for (int i = 0; i < 4; ++i)
    {
        PlayerLoop();
        frames.push_back(TakeLog());
    }
    GetPlayerLoopHooks() = saved;
    EXPECT_EQ(std::vector<std::vector<std::string>>({{"Score True"}, {"Reset True"}, {"Score True"}, {}}), frames);
    EXPECT_EQ(2u, GameKit::GetReportedScores().size());
}

TEST_F(GameCenterTest, FriendsArriveWithTheirPhotosBeforeTheirTrigger)
{
    LoadGameCenterFriends(GetGameCenterSupport());
    EXPECT_EQ(std::vector<std::string>({"Friends False "}), TakeLog()); // not authenticated: direct 0
    Authenticate();
    LoadGameCenterFriends(GetGameCenterSupport());
    EXPECT_EQ(std::vector<std::string>({"Friends True Bob:G:2:1:image,Cy:G:3:1:image"}), Settle());
    void* index0[] = {nullptr};
    int zero = 0;
    index0[0] = &zero;
    Texture2D* bob = TextureOf(CallStatic("GameCenterReceiverLog", "FriendImage", index0, 1));
    ASSERT_NE(nullptr, bob);
    EXPECT_EQ(3, bob->GetDataWidth());
    int one = 1;
    void* index1[] = {&one};
    Texture2D* cy = TextureOf(CallStatic("GameCenterReceiverLog", "FriendImage", index1, 1));
    ASSERT_NE(nullptr, cy);
    EXPECT_EQ(76, cy->GetDataWidth()); // the photo error gives the default image

    // Users by ID: unknown IDs are left out.
    MonoArray* ids = NewScriptingArray(mono_get_string_class(), 2);
    SetScriptingArrayStringElement(ids, 0, StdStringToScriptingString("G:4"));
    SetScriptingArrayStringElement(ids, 1, StdStringToScriptingString("G:9"));
    LoadGameCenterUsers(ids);
    EXPECT_EQ(std::vector<std::string>({"Users Di:G:4:0:image"}), Settle());
}

TEST_F(GameCenterTest, APlayerWithoutFriendsClearsTheListAndStillTriggers)
{
    std::string error;
    ASSERT_TRUE(GameKit::SetProfile(Json("{\"localPlayer\": {\"playerID\": \"G:1\", \"authenticated\": true}}"), error));
    int three = 3;
    void* args[] = {&three};
    CallStatic("GameCenterReceiverLog", "SetFriendsArrayLength", args, 1);
    LoadGameCenterFriends(GetGameCenterSupport());
    EXPECT_EQ(std::vector<std::string>({"Friends True "}), Settle()); // ClearFriends 0 emptied the three
}

TEST_F(GameCenterTest, TwoOverlappingFriendLoadsEachTriggerOnceAfterTheirOwnPhotos)
{
    Authenticate();
    // Both loads are queued before any worker runs, so their photo handlers interleave.
    GameKit::HoldWorkers(true);
    LoadGameCenterFriends(GetGameCenterSupport());
    LoadGameCenterFriends(GetGameCenterSupport());
    GameKit::HoldWorkers(false);
    EXPECT_EQ(std::vector<std::string>({"Friends True Bob:G:2:1:image,Cy:G:3:1:image",
                                        "Friends True Bob:G:2:1:image,Cy:G:3:1:image"}),
              Settle());
}

TEST_F(GameCenterTest, ProgressIsReportedOnlyWhenItGrowsAndNeverPastCompletion)
{
    ConsolePipeCapture console;
    ReportAchievementProgress("half", 50.0); // fills the cache first
    EXPECT_EQ(std::vector<std::string>({"Progress False"}), Settle());
    ReportAchievementProgress("half", 60.0);
    EXPECT_EQ(std::vector<std::string>({"Progress True"}), Settle());
    ReportAchievementProgress("full", 100.0);
    ReportAchievementProgress("full", 150.0);
    EXPECT_EQ(std::vector<std::string>({"Progress False", "Progress False"}), Settle());
    SetShowDefaultAchievementBanner(true);
    ReportAchievementProgress("new", 10.0);
    EXPECT_EQ(std::vector<std::string>({"Progress True"}), Settle());
    const std::string out = console.Finish();
    EXPECT_NE(std::string::npos, out.find("Already reported half\n"));
    EXPECT_NE(std::string::npos, out.find("Already reported full\n"));
    const std::vector<GameKit::Achievement> reported = GameKit::GetReportedAchievements();
    ASSERT_EQ(2u, reported.size());
    EXPECT_EQ("half", reported[0].identifier);
    EXPECT_EQ(60.0, reported[0].percentComplete);
    EXPECT_EQ("new", reported[1].identifier);
    EXPECT_TRUE(reported[1].showsCompletionBanner);
}

TEST_F(GameCenterTest, AchievementsAndDescriptionsArriveWithTheProfilesValues)
{
    LoadAchievements();
    EXPECT_EQ(std::vector<std::string>({"Achievements half:50:0:0:86400,full:100:1:0:0"}), Settle());
    LoadAchievementDescriptions();
    EXPECT_EQ(std::vector<std::string>({"Descriptions first:First:done:todo:1:10:image"}), Settle());
}

TEST_F(GameCenterTest, ScoreLoadsFillTheRecordsAndTheLeaderboardObject)
{
    LoadScores("best");
    EXPECT_EQ(std::vector<std::string>({"Scores best:8589934591:60:8.6G:G:1:1"}), Settle());
    EXPECT_EQ(1, GameKit::GetScoreRequests().back().rangeLength);

    MonoObject* board = CallStatic("GameCenterReceiverLog", "NewLeaderboard");
    uint32_t handle = mono_gchandle_new(board, false);
    GcLeaderboardHolder holder;
    GcLeaderboardReset(holder);
    MonoArray* ids = NewScriptingArray(mono_get_string_class(), 1);
    SetScriptingArrayStringElement(ids, 0, StdStringToScriptingString("G:2"));
    GcLeaderboardCreateWithUsers(holder, ids);
    GcLeaderboardSetScriptObject(holder, board);
    GameKit::HoldWorkers(true);
    GcLeaderboardSetQuery(holder, "best", 1, 10, 0, 1);
    EXPECT_TRUE(GcLeaderboardIsLoading(holder));
    GameKit::HoldWorkers(false);
    EXPECT_EQ(std::vector<std::string>({"Leaderboard True"}), Settle());
    EXPECT_FALSE(GcLeaderboardIsLoading(holder));
    const GameKit::LeaderboardQuery asked = GameKit::GetScoreRequests().back();
    EXPECT_EQ(1, asked.rangeStart); // a load with user IDs asks for ranks 1 to 10
    EXPECT_EQ(10, asked.rangeLength);
    EXPECT_EQ(0, asked.playerScope);
    EXPECT_EQ(1, asked.timeScope);
    void* args[] = {mono_gchandle_get_target(handle)};
    EXPECT_EQ("title=Best Times max=2 local=best:8589934591:60:8.6G:G:1:1 scores=best:5:61:5:G:2:2",
              ScriptingStringToUTF8(reinterpret_cast<MonoString*>(CallStatic("GameCenterReceiverLog", "DescribeLeaderboard", args, 1))));
    GcLeaderboardRelease(holder);
    mono_gchandle_free(handle);
}

TEST_F(GameCenterTest, FailuresAnswerZeroOrEmpty)
{
    std::string error;
    PlatformValue profile = Json(kProfile);
    PlatformValue failures = PlatformValue::MakeArray();
    for (const char* request : {"reportScore", "loadScores", "loadAchievements", "resetAchievements", "loadAchievementDescriptions"})
    {
        PlatformValue f = PlatformValue::MakeDictionary();
        f.Set("request", PlatformValue::String(request));
        f.Set("description", PlatformValue::String("offline"));
        failures.Append(f);
    }
    profile.Set("failures", failures);
    ASSERT_TRUE(GameKit::SetProfile(profile, error)) << error;
    ReportScore(1, "best");
    EXPECT_EQ(std::vector<std::string>({"Score False"}), Settle());
    LoadScores("best");
    EXPECT_EQ(std::vector<std::string>({"Scores "}), Settle());
    LoadAchievements();
    EXPECT_EQ(std::vector<std::string>({"Achievements "}), Settle());
    ResetAllAchievements();
    EXPECT_EQ(std::vector<std::string>({"Reset False"}), Settle());
    LoadAchievementDescriptions();
    EXPECT_EQ(std::vector<std::string>({"Descriptions "}), Settle());
}

TEST_F(GameCenterTest, LeaderboardViewsKeepTheirDefaultsUnlessACategoryIsGiven)
{
    ShowLeaderboardUI();
    GameKit::GKLeaderboardViewController* shown =
        dynamic_cast<GameKit::GKLeaderboardViewController*>(GameKit::GetPresentedGameKitController());
    ASSERT_NE(nullptr, shown);
    EXPECT_FALSE(shown->IsCategorySet());
    EXPECT_FALSE(shown->IsTimeScopeSet());
    EXPECT_EQ(2, shown->GetTimeScope());
    GameKit::DismissPresentedGameKitController();
    EXPECT_EQ(nullptr, GameKit::GetPresentedGameKitController());
    ShowSpecificLeaderboardUI("best", 0);
    shown = dynamic_cast<GameKit::GKLeaderboardViewController*>(GameKit::GetPresentedGameKitController());
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ("best", shown->GetCategory());
    EXPECT_EQ(0, shown->GetTimeScope());
    GameKit::DismissPresentedGameKitController();
    ShowAchievementsUI();
    EXPECT_NE(nullptr, dynamic_cast<GameKit::GKAchievementViewController*>(GameKit::GetPresentedGameKitController()));
    // The input script dismisses the presented view.
    std::vector<InputScriptEvent> events;
    std::string error;
    const std::string script = "@3 gamecenter dismiss\n";
    ASSERT_TRUE(ParseInputScript(script.data(), script.size(), "script", events, error)) << error;
    EXPECT_FALSE(ParseInputScript("@3 gamecenter close\n", 20, "script", events, error));
    GetInputScriptEventHandler("gamecenter")(events[0]);
    EXPECT_EQ(nullptr, GameKit::GetPresentedGameKitController());
}

TEST(GameCenterUnsupported, EverythingAnswersAtOnceWithZeroEmptyAndFalse)
{
    if (!getenv("VOREL_TEST_NO_GAMEKIT"))
        GTEST_SKIP() << "runs in a process whose device has no GameKit";
    CallStatic("GameCenterReceiverLog", "Install");
    ConsolePipeCapture console;
    GameCenterSupport* support = GetGameCenterSupport();
    EXPECT_NE(std::string::npos, console.Finish().find("Warning, GameCenter is not supported on this device\n"));
    EXPECT_FALSE(support->supported);
    GameCenterAuthenticate(support);
    EXPECT_EQ(std::vector<std::string>({"Authenticate False"}), TakeLog());
    EXPECT_EQ(0, GameKit::GetAuthenticateRequestCount());
    EXPECT_EQ("", GetLocalPlayerName(support));
    EXPECT_EQ("", GetLocalPlayerID(support));
    EXPECT_FALSE(IsLocalPlayerUnderage(support));
    EXPECT_FALSE(IsLocalPlayerAuthenticated(support));
    EXPECT_EQ(76, TextureOf(GetLocalPlayerImage(support))->GetDataWidth());
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    if (getenv("VOREL_TEST_NO_GAMEKIT"))
        profile.hasGameKit = false;
    HostDevice::Current().SetProfile(profile);
    RegisterTextureClasses(); // player photos and achievement images are textures
    StartScriptingForTests(true);
    RegisterPlatformServices();
    if (getenv("VOREL_TEST_NO_GAMEKIT"))
    {
        // The unsupported player answers without the service: a profile that would authenticate.
        std::string error;
        GameKit::SetProfile(Json("{\"localPlayer\": {\"alias\": \"Ann\", \"authenticated\": true}}"), error);
    }
    const int result = RUN_ALL_TESTS();
    StopScriptingForTests();
    return result;
}
