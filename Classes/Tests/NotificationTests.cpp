// The received-notification lists, local-notification fields, remote payload records, remote
// registration and the scheduling of local notifications on the host clock.
#include "Classes/Notifications/Notifications.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostJson.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedProfile = HostDevice::Current().GetProfile();
        m_SavedHooks = GetPlatformEngineHooks();
        ClearLocalNotifications();
        ClearRemoteNotifications();
        InitNotificationTables();
    }
    void TearDown() override
    {
        ClearLocalNotifications();
        ClearRemoteNotifications();
        HostApp::ResetNotificationState();
        HostDevice::Current().SetProfile(m_SavedProfile);
        InitNotificationTables();
        GetPlatformEngineHooks() = m_SavedHooks;
    }
    void SetProfile(void (*change)(HostDeviceProfile&))
    {
        HostDeviceProfile p = HostDevice::Current().GetProfile();
        change(p);
        HostDevice::Current().SetProfile(p);
        InitNotificationTables();
    }

    HostDeviceProfile m_SavedProfile;
    PlatformEngineHooks m_SavedHooks;
};

PlatformValue Json(const char* text)
{
    PlatformValue v;
    std::string error;
    EXPECT_TRUE(ParseHostJson(text, strlen(text), "json", v, error)) << error;
    return v;
}

HostLocalNotification* MakeNotification(const char* body)
{
    HostLocalNotification* n = new HostLocalNotification();
    n->alertBody.set = true;
    n->alertBody.text = body;
    return n;
}
}

TEST_F(NotificationTest, ReceivedListsKeepArrivalOrderReadingCopiesAndClearingEmpties)
{
    HostLocalNotification* first = MakeNotification("first");
    HostLocalNotification* second = MakeNotification("second");
    AddReceivedLocalNotification(first);
    AddReceivedLocalNotification(second);
    first->Release();
    second->Release();
    ASSERT_EQ(2, GetLocalNotificationCount());
    LocalNotificationHolder* copy = GetLocalNotification(0);
    EXPECT_STREQ("first", GetLocalNotificationAlertBody(*copy));
    LocalNotificationHolder* later = GetLocalNotification(1);
    EXPECT_STREQ("second", GetLocalNotificationAlertBody(*later));
    EXPECT_EQ(2, GetLocalNotificationCount()); // reading removes nothing

    AddReceivedRemoteNotification(Json("{\"aps\": {\"alert\": \"one\"}}"));
    AddReceivedRemoteNotification(Json("{\"aps\": {\"alert\": \"two\"}}"));
    RemoteNotificationRecord* remote = GetRemoteNotification(1);
    ClearLocalNotifications();
    ClearRemoteNotifications();
    EXPECT_EQ(0, GetLocalNotificationCount());
    EXPECT_EQ(0, GetRemoteNotificationCount());
    // Copies fetched before the clear stay valid.
    EXPECT_STREQ("first", GetLocalNotificationAlertBody(*copy));
    EXPECT_STREQ("two", GetRemoteNotificationAlertBody(*remote));
    for (LocalNotificationHolder* h : {copy, later})
    {
        EXPECT_EQ(1, h->notification->GetRetainCount());
        DestroyLocalNotification(*h);
        delete h;
    }
    DestroyRemoteNotification(*remote);
    delete remote;
}

TEST_F(NotificationTest, EveryLocalFieldRoundTripsAndANullTextClears)
{
    LocalNotificationHolder h;
    CreateLocalNotification(h);
    ASSERT_NE(nullptr, h.notification);
    EXPECT_EQ(0.0, GetLocalNotificationFireDate(h));
    EXPECT_TRUE(GetLocalNotificationHasAction(h));
    SetLocalNotificationFireDate(h, 12345.25);
    EXPECT_EQ(12345.25, GetLocalNotificationFireDate(h));
    SetLocalNotificationTimeZone(h, "UTC");
    EXPECT_STREQ("UTC", GetLocalNotificationTimeZone(h));
    SetLocalNotificationTimeZone(h, "Nowhere/../etc/passwd");
    EXPECT_EQ(nullptr, GetLocalNotificationTimeZone(h)); // an unknown zone is no zone
    SetLocalNotificationRepeatInterval(h, 16);
    EXPECT_EQ(16, GetLocalNotificationRepeatInterval(h));
    SetLocalNotificationHasAction(h, false);
    EXPECT_FALSE(GetLocalNotificationHasAction(h));
    SetLocalNotificationBadgeNumber(h, -4);
    EXPECT_EQ(-4, GetLocalNotificationBadgeNumber(h));
    const struct
    {
        const char* (*get)(const LocalNotificationHolder&);
        void (*set)(LocalNotificationHolder&, const char*);
    } texts[] = {{&GetLocalNotificationAlertBody, &SetLocalNotificationAlertBody},
                 {&GetLocalNotificationAlertAction, &SetLocalNotificationAlertAction},
                 {&GetLocalNotificationLaunchImage, &SetLocalNotificationLaunchImage},
                 {&GetLocalNotificationSoundName, &SetLocalNotificationSoundName}};
    for (const auto& t : texts)
    {
        EXPECT_EQ(nullptr, t.get(h));
        t.set(h, "caf\xC3\xA9");
        EXPECT_STREQ("caf\xC3\xA9", t.get(h));
        t.set(h, "");
        EXPECT_STREQ("", t.get(h));
        t.set(h, nullptr);
        EXPECT_EQ(nullptr, t.get(h));
    }
    EXPECT_STREQ("UILocalNotificationDefaultSoundName", GetDefaultNotificationSoundName());
    DestroyLocalNotification(h);
    EXPECT_EQ(nullptr, h.notification);
}

TEST_F(NotificationTest, RepeatCalendarIgnoresOutOfRangeIndexesAndDefaultsToTheCurrentCalendar)
{
    LocalNotificationHolder h;
    CreateLocalNotification(h);
    EXPECT_EQ(0, GetLocalNotificationRepeatCalendar(h)); // unset: the current (Gregorian) calendar
    SetLocalNotificationRepeatCalendar(h, 3);
    EXPECT_EQ(3, GetLocalNotificationRepeatCalendar(h));
    for (int bad : {11, -1, 1000})
    {
        SetLocalNotificationRepeatCalendar(h, bad);
        EXPECT_EQ(3, GetLocalNotificationRepeatCalendar(h)) << bad;
    }
    SetLocalNotificationRepeatCalendar(h, 10);
    EXPECT_EQ(10, GetLocalNotificationRepeatCalendar(h));
    EXPECT_EQ("NSISO8601Calendar", h.notification->repeatCalendar.text);
    DestroyLocalNotification(h);

    // Below system 4.0 the tables stop at index 6: 7 to 10 change nothing.
    SetProfile([](HostDeviceProfile& p) { p.systemVersion = "3.2"; });
    EXPECT_EQ(7u, GetCalendarTables().indexToIdentifier.size());
    EXPECT_EQ(7u, BuildCalendarIndexTable().size());
    CreateLocalNotification(h);
    SetLocalNotificationRepeatCalendar(h, 8);
    EXPECT_FALSE(h.notification->repeatCalendar.set);
    // Nor does an identifier of 7 to 10 read back as its index: it reads as the current calendar's.
    h.notification->repeatCalendar.set = true;
    h.notification->repeatCalendar.text = "NSISO8601Calendar";
    EXPECT_EQ(0, GetLocalNotificationRepeatCalendar(h));
    h.notification->repeatCalendar.text = "NSJapaneseCalendar";
    EXPECT_EQ(6, GetLocalNotificationRepeatCalendar(h));
    DestroyLocalNotification(h);
}

TEST_F(NotificationTest, WithoutTheClassEveryOperationDoesNothing)
{
    SetProfile([](HostDeviceProfile& p) { p.hasLocalNotificationClass = false; });
    LocalNotificationHolder h;
    CreateLocalNotification(h);
    EXPECT_EQ(nullptr, h.notification);
    SetLocalNotificationFireDate(h, 5.0);
    SetLocalNotificationAlertBody(h, "x");
    SetLocalNotificationBadgeNumber(h, 3);
    SetLocalNotificationHasAction(h, true);
    SetLocalNotificationRepeatCalendar(h, 2);
    EXPECT_EQ(0.0, GetLocalNotificationFireDate(h));
    EXPECT_EQ(nullptr, GetLocalNotificationAlertBody(h));
    EXPECT_EQ(0, GetLocalNotificationBadgeNumber(h));
    EXPECT_FALSE(GetLocalNotificationHasAction(h));
    EXPECT_EQ(0, GetLocalNotificationRepeatCalendar(h));
    EXPECT_EQ(nullptr, GetDefaultNotificationSoundName());
    EXPECT_TRUE(GetLocalNotificationUserInfoValue(h).IsNone());
    ScheduleLocalNotification(h);
    CancelAllLocalNotifications();
    EXPECT_TRUE(GetScheduledLocalNotifications().empty());
}

TEST_F(NotificationTest, RemotePayloadsFillTheRecordAsTheApsEntrySays)
{
    const struct
    {
        const char* payload;
        const char* body;
        bool hasAction;
        int badge;
        const char* sound;
        size_t userInfoCount;
    } cases[] = {
        {"{\"aps\": {\"alert\": \"Hello\", \"badge\": 3}, \"level\": 4}", "Hello", true, 3, "", 1},
        {"{\"aps\": {\"alert\": {\"body\": \"Dict\"}}}", "Dict", true, 0, "", 0},
        {"{\"aps\": {\"alert\": {\"body\": \"B\", \"show-view\": false}, \"sound\": \"s.caf\"}}", "B", false, 0, "s.caf", 0},
        {"{\"a\": 1, \"b\": [2]}", "", true, 0, "", 2},
        {"{}", "", true, 0, "", 0},
    };
    for (const auto& c : cases)
    {
        RemoteNotificationRecord* r = ParseRemoteNotification(Json(c.payload));
        EXPECT_STREQ(c.body, GetRemoteNotificationAlertBody(*r)) << c.payload;
        EXPECT_EQ(c.hasAction, GetRemoteNotificationHasAction(*r)) << c.payload;
        EXPECT_EQ(c.badge, GetRemoteNotificationBadgeNumber(*r)) << c.payload;
        EXPECT_STREQ(c.sound, GetRemoteNotificationSoundName(*r)) << c.payload;
        EXPECT_EQ(c.userInfoCount == 0, r->userInfo.IsNone()) << c.payload;
        EXPECT_EQ(c.userInfoCount, r->userInfo.GetDictionary().size()) << c.payload;
        EXPECT_EQ(nullptr, r->userInfo.Find("aps"));
        delete r;
    }
}

TEST_F(NotificationTest, ForwardersFillTheListsAndTheRegistrationState)
{
    RegisterNotificationForwarders();
    PlatformEngineHooks& hooks = GetPlatformEngineHooks();
    HostLocalNotification* n = MakeNotification("forwarded");
    hooks.AddReceivedLocalNotification(n);
    n->Release();
    const PlatformValue payload = Json("{\"aps\": {\"badge\": 9}}");
    hooks.AddReceivedRemoteNotification(&payload);
    EXPECT_EQ(1, GetLocalNotificationCount());
    EXPECT_EQ(1, GetRemoteNotificationCount());

    const PlatformValue token = PlatformValue::Data("\x01\x02\xFF", 3);
    hooks.SetRemoteNotificationDeviceToken(&token);
    ASSERT_EQ(3u, GetDeviceTokenLength());
    EXPECT_EQ(0xFF, GetDeviceTokenBytes()[2]);
    HostError* described = new HostError(1, "no network", "");
    hooks.SetRemoteNotificationRegistrationError(described);
    EXPECT_STREQ("no network", GetRemoteNotificationRegistrationError());
    HostError* silent = new HostError(1, "", "");
    hooks.SetRemoteNotificationRegistrationError(silent);
    EXPECT_STREQ("unknown error", GetRemoteNotificationRegistrationError());
    described->Release();
    silent->Release();
    // Registering clears both until the system answers.
    RegisterForRemoteNotificationTypes(7);
    EXPECT_EQ(nullptr, GetDeviceTokenBytes());
    EXPECT_EQ(0u, GetDeviceTokenLength());
    EXPECT_EQ(nullptr, GetRemoteNotificationRegistrationError());
}

namespace
{
// A delegate that hands the notification callbacks to the platform hooks, as the controller does,
// and records what the lists hold at each tick.
std::vector<std::string> gTicks;

class ForwardingDelegate : public HostApplicationDelegate
{
public:
    bool DidFinishLaunching(const PlatformValue& options) override
    {
        if (options.Find("UIApplicationLaunchOptionsLocalNotificationKey") && GetLaunchLocalNotification())
            GetPlatformEngineHooks().AddReceivedLocalNotification(GetLaunchLocalNotification());
        if (const PlatformValue* remote = options.Find("UIApplicationLaunchOptionsRemoteNotificationKey"))
            GetPlatformEngineHooks().AddReceivedRemoteNotification(remote);
        HostRunLoop::SetTickCallback([](int64_t tick) {
            gTicks.push_back(std::to_string(tick) + ": " + std::to_string(GetLocalNotificationCount()) + " " +
                             std::to_string(GetRemoteNotificationCount()) + " " +
                             (GetDeviceTokenBytes() ? "token" : GetRemoteNotificationRegistrationError() ? "error" : "-"));
            if (tick == 1)
            {
                LocalNotificationHolder h;
                CreateLocalNotification(h);
                // Just under 2 s: a date of some 8e8 s holds about 0.1 us, less than the 40 ns by which
                // 120 ticks pass 2 s, so exactly 2.0 could land a tick later.
                SetLocalNotificationFireDate(h, HostCurrentDate() + 1.99);
                SetLocalNotificationAlertBody(h, "later");
                ScheduleLocalNotification(h);
                std::vector<LocalNotificationHolder*> scheduled = GetScheduledLocalNotifications();
                EXPECT_EQ(1u, scheduled.size());
                for (LocalNotificationHolder* s : scheduled)
                {
                    EXPECT_STREQ("later", GetLocalNotificationAlertBody(*s));
                    DestroyLocalNotification(*s);
                    delete s;
                }
                DestroyLocalNotification(h);
                // One scheduled and cancelled (never arrives), one presented now (next pass).
                LocalNotificationHolder cancelled, now;
                CreateLocalNotification(cancelled);
                SetLocalNotificationFireDate(cancelled, HostCurrentDate() + 0.5);
                SetLocalNotificationAlertBody(cancelled, "cancelled");
                ScheduleLocalNotification(cancelled);
                CancelLocalNotification(cancelled);
                CreateLocalNotification(now);
                SetLocalNotificationAlertBody(now, "now");
                PresentLocalNotificationNow(now);
                DestroyLocalNotification(cancelled);
                DestroyLocalNotification(now);
                RegisterForRemoteNotificationTypes(3);
            }
        });
        return true;
    }
    void DidReceiveLocalNotification(const void* n) override { GetPlatformEngineHooks().AddReceivedLocalNotification(n); }
    void DidReceiveRemoteNotification(const void* p) override { GetPlatformEngineHooks().AddReceivedRemoteNotification(p); }
    void DidRegisterForRemoteNotifications(const void* t) override { GetPlatformEngineHooks().SetRemoteNotificationDeviceToken(t); }
    void DidFailToRegisterForRemoteNotifications(const void* e) override
    {
        GetPlatformEngineHooks().SetRemoteNotificationRegistrationError(e);
    }
};

class NotificationRunTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        m_SavedHooks = GetPlatformEngineHooks();
        RegisterNotificationForwarders();
        RegisterHostApplicationDelegateClass("ForwardingDelegate", []() -> HostApplicationDelegate* { return new ForwardingDelegate(); });
        gTicks.clear();
        ClearLocalNotifications();
        ClearRemoteNotifications();
        UnregisterForRemoteNotifications(); // no device token or registration error of an earlier run
    }
    void TearDown() override
    {
        SetupCommandLine(0, nullptr);
        ClearLocalNotifications();
        ClearRemoteNotifications();
        UnregisterForRemoteNotifications();
        HostRunLoop::SetTickCallback(nullptr);
        SetHostVirtualClockEnabled(false); // the run leaves the clock virtual
        GetPlatformEngineHooks() = m_SavedHooks;
        TemporaryFolderTest::TearDown();
    }
    int Run(const std::string& script, const std::string& device, std::vector<std::string> extra)
    {
        WriteTestFile(Path("input"), script);
        WriteTestFile(Path("device"), device);
        m_Arguments = {"PlatformTests", "-virtual-clock", "-defaults", Path("UserDefaults"), "-input", Path("input"),
                       "-device", Path("device"), "-frames", "200"};
        m_Arguments.insert(m_Arguments.end(), extra.begin(), extra.end());
        m_Argv.clear();
        for (const std::string& a : m_Arguments)
            m_Argv.push_back(a.c_str());
        SetupCommandLine(int(m_Argv.size()), m_Argv.data());
        return HostApplicationMain(int(m_Argv.size()), m_Argv.data(), "ForwardingDelegate");
    }
    PlatformEngineHooks m_SavedHooks;
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Argv;
};
}

TEST_F(NotificationRunTest, LaunchNotificationsScheduledFiringRemoteEventsAndTheTokenFollowTheRun)
{
    // 60 ticks a second on the virtual clock: scheduled at tick 1 for 2 s later, the notification
    // arrives with tick 121.
    const std::string script = "@150 remote-notification {\"aps\": {\"alert\": \"pushed\"}, \"k\": 1}\n@200 terminate\n";
    ASSERT_EQ(0, Run(script, "deviceToken = 0a0b0c\n",
                     {"-local-notification", "opened", "-remote-notification", "{\"aps\":{\"badge\":2}}"}));
    ASSERT_GE(gTicks.size(), 151u);
    EXPECT_EQ("1: 1 1 -", gTicks[0]);   // both launch notifications before the first frame
    EXPECT_EQ("2: 2 1 token", gTicks[1]); // presented now and the registration: the next pass
    EXPECT_EQ("120: 2 1 token", gTicks[119]);
    EXPECT_EQ("121: 3 1 token", gTicks[120]);
    EXPECT_EQ("151: 3 2 token", gTicks[150]);
    EXPECT_EQ(3, GetLocalNotificationCount()); // the cancelled one never came
    LocalNotificationHolder* launched = GetLocalNotification(0);
    EXPECT_STREQ("opened", GetLocalNotificationAlertBody(*launched));
    DestroyLocalNotification(*launched);
    delete launched;
    LocalNotificationHolder* fired = GetLocalNotification(2);
    EXPECT_STREQ("later", GetLocalNotificationAlertBody(*fired));
    DestroyLocalNotification(*fired);
    delete fired;
    RemoteNotificationRecord* pushed = GetRemoteNotification(1);
    EXPECT_STREQ("pushed", GetRemoteNotificationAlertBody(*pushed));
    EXPECT_EQ(1u, pushed->userInfo.GetDictionary().size());
    delete pushed;
}

TEST_F(NotificationRunTest, ARegistrationWithoutATokenStoresTheErrorAndABadPayloadRefusesTheStart)
{
    ASSERT_EQ(0, Run("@5 terminate\n", "remoteRegistrationError = \n", {}));
    ASSERT_GE(gTicks.size(), 2u);
    EXPECT_EQ("2: 1 0 error", gTicks[1]); // the notification presented at tick 1 and the failed registration
    EXPECT_STREQ("unknown error", GetRemoteNotificationRegistrationError());
    gTicks.clear();
    for (const char* payload : {"{\"aps\": ", "[1, 2]"}) // not JSON, and not an object
    {
        EXPECT_EQ(1, Run("@5 terminate\n", "", {"-remote-notification", payload})) << payload;
        EXPECT_TRUE(gTicks.empty()) << payload;
    }
    EXPECT_EQ(1, Run("@3 remote-notification [1, 2]\n", "", {}));
}
