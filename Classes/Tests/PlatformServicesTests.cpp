// The start-up of the platform services: the notification tables and forwarders, the input-script
// events, and the GameKit profile named on the command line.
#include "Classes/Notifications/Notifications.h"
#include "Classes/PlatformServices.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/Tests/HostTestSupport.h"
#include "Platform/Social/GameKit.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
class PlatformServicesTest : public TemporaryFolderTest
{
protected:
    void TearDown() override
    {
        SetupCommandLine(0, nullptr);
        GameKit::ResetService();
        GetPlatformEngineHooks() = m_Saved;
        TemporaryFolderTest::TearDown();
    }
    bool Load(std::vector<std::string> arguments, std::string& error)
    {
        m_Arguments = std::move(arguments);
        m_Arguments.insert(m_Arguments.begin(), "PlatformTests");
        m_Argv.clear();
        for (const std::string& a : m_Arguments)
            m_Argv.push_back(a.c_str());
        SetupCommandLine(int(m_Argv.size()), m_Argv.data());
        return LoadPlatformServiceProfiles(error);
    }
    PlatformEngineHooks m_Saved = GetPlatformEngineHooks();
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Argv;
};
}

TEST_F(PlatformServicesTest, RegistrationFillsTheHooksTablesAndEvents)
{
    GetPlatformEngineHooks().AddReceivedLocalNotification = nullptr;
    RegisterPlatformServices();
    EXPECT_NE(nullptr, GetPlatformEngineHooks().AddReceivedLocalNotification);
    EXPECT_NE(nullptr, GetPlatformEngineHooks().AddReceivedRemoteNotification);
    EXPECT_NE(nullptr, GetPlatformEngineHooks().SetRemoteNotificationDeviceToken);
    EXPECT_NE(nullptr, GetPlatformEngineHooks().SetRemoteNotificationRegistrationError);
    EXPECT_EQ(size_t(kCalendarIndexCount), GetCalendarTables().indexToIdentifier.size());
    EXPECT_TRUE(IsInputScriptEventRegistered("ad"));
    EXPECT_TRUE(IsInputScriptEventRegistered("gamecenter"));
}

TEST_F(PlatformServicesTest, TheGameKitProfileComesFromTheCommandLine)
{
    std::string error;
    EXPECT_TRUE(Load({}, error));
    WriteTestFile(Path("good.json"), "{\"localPlayer\": {\"alias\": \"Ann\"}}");
    EXPECT_TRUE(Load({"-gamekit", Path("good.json")}, error)) << error;
    EXPECT_EQ("Ann", GameKit::GetLocalPlayerAlias());
    WriteTestFile(Path("bad.json"), "{\"localPlayer\": ");
    EXPECT_FALSE(Load({"-gamekit", Path("bad.json")}, error));
    EXPECT_NE(std::string::npos, error.find("bad.json"));
    EXPECT_FALSE(Load({"-gamekit", Path("missing.json")}, error));
    EXPECT_FALSE(Load({"-gamekit"}, error));
    EXPECT_EQ("-gamekit needs a file", error);
    EXPECT_EQ("Ann", GameKit::GetLocalPlayerAlias()); // refused profiles change nothing
}
