// The hardware report: when it is sent (marker, batch mode, endpoint), what the post carries as
// Python's form decoder and MD5 read it back, the escaping and the version cut.

#include "Classes/HardwareStats.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Platform/Host/UserDefaults.h"
#include "Platform/Network/URLConnection.h"
#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/PlayerSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Python's parse_qsl over the body: "key\tvalue" lines (values as Python's repr), then "md5 <hex>"
// of the report key and the hashed fields.
std::string DecodeWithPython(const TemporaryFolder& folder, const std::string& body, const std::string& key)
{
    std::string bodyPath = folder.Path() + "/body.txt", outPath = folder.Path() + "/decoded.txt";
    {
        std::ofstream(bodyPath, std::ios::binary) << body;
    }
    std::ofstream(folder.Path() + "/decode.py") <<
        "import sys, urllib.parse, hashlib\n"
        "body = open(sys.argv[1], encoding='latin-1').read()\n"
        "pairs = urllib.parse.parse_qsl(body, keep_blank_values=True, strict_parsing=True, encoding='utf-8')\n"
        "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
        "for k, v in pairs: out.write('%s\\t%r\\n' % (k, v))\n"
        "d = dict(pairs)\n"
        "text = sys.argv[3] + d['uuid'] + d['os'] + d['cpu'] + d['gfxname'] + d['gfxvendor'] + d['gfxversion']\n"
        "out.write('md5 ' + hashlib.md5(text.encode('utf-8')).hexdigest() + '\\n')\n";
    if (!RunCommand("python3 '" + folder.Path() + "/decode.py' '" + bodyPath + "' '" + outPath + "' '" + key + "'"))
        return "python failed";
    return ReadFile(outPath);
}

class HardwareStatsTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.IsRunning());
        UserDefaults::SetStandardUserDefaultsPath(m_Folder.Path() + "/UserDefaults");
        PlayerPrefsDeleteKey("StatsDone");
        static const char* const arguments[] = {"vorel-player"};
        SetupCommandLine(1, arguments);
        void* memory = AllocateObjectRecord(sizeof(PlayerSettings), kMemBaseObject);
        m_Settings = new (memory) PlayerSettings(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateInstanceID(*m_Settings);
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_Settings);
        SetHardwareStatsEndpoint(m_Server.URL("/HWStats.cgi"));
    }
    void TearDown() override
    {
        ReleaseHardwareStatsDownload(&m_Slot);
        SetHardwareStatsEndpoint("");
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, nullptr);
        DeleteObjectLocked(m_Settings);
        SetupCommandLine(0, nullptr);
        UserDefaults::SetStandardUserDefaultsPath(std::string());
    }
    // Sends, waits for the post (when one was started) and answers the requests the server saw.
    std::vector<LoggedRequest> SendAndWait()
    {
        SendHardwareStats(&m_Slot);
        if (m_Slot)
            PollUntil([&] { return m_Slot->IsDownloadingDone(); });
        return m_Server.Requests();
    }
    TestServer m_Server;
    TemporaryFolder m_Folder;
    PlayerSettings* m_Settings = nullptr;
    WWW* m_Slot = nullptr;
};
}

TEST_F(HardwareStatsTest, SentOnceWithTheMarkerSetBeforeThePost)
{
    SendHardwareStats(&m_Slot);
    ASSERT_NE(m_Slot, nullptr);
    EXPECT_TRUE(GetPreferenceBool("StatsDone", false));
    EXPECT_EQ(PlayerPrefsGetString("StatsDone", ""), "yes");
    EXPECT_TRUE(m_Server.Requests().empty()); // the post goes out at the next poll
    ASSERT_TRUE(PollUntil([&] { return m_Slot->IsDownloadingDone(); }));
    std::vector<LoggedRequest> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "POST /HWStats.cgi HTTP/1.1");
    ASSERT_NE(requests[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, BuildHardwareStatsForm(CollectHardwareStatsValues()));
    EXPECT_EQ(requests[0].body.compare(0, 3, "os="), 0);
    // The second call of the run sends nothing more.
    ReleaseHardwareStatsDownload(&m_Slot);
    EXPECT_EQ(m_Slot, nullptr);
    EXPECT_EQ(SendAndWait().size(), 1u);
    EXPECT_EQ(m_Slot, nullptr);
}

TEST_F(HardwareStatsTest, MarkerBatchModeAndEndpointDecide)
{
    struct Case
    {
        const char* name;
        const char* marker; // null: absent
        bool batch;
        bool endpoint;
        bool sent;
        const char* markerAfter;
    } cases[] = {{"absent", nullptr, false, true, true, "yes"}, {"no", "no", false, true, true, "yes"},
                 {"yes", "yes", false, true, false, "yes"},      {"batch mode", nullptr, true, true, false, ""},
                 {"no endpoint", "no", false, false, false, "no"}};
    size_t seen = 0;
    for (const Case& c : cases)
    {
        PlayerPrefsDeleteKey("StatsDone");
        if (c.marker)
            PlayerPrefsSetString("StatsDone", c.marker);
        static const char* const batch[] = {"vorel-player", "-batchmode"};
        static const char* const interactive[] = {"vorel-player"};
        SetupCommandLine(c.batch ? 2 : 1, c.batch ? batch : interactive);
        SetHardwareStatsEndpoint(c.endpoint ? m_Server.URL("/HWStats.cgi") : "");
        size_t count = SendAndWait().size();
        EXPECT_EQ(count - seen, c.sent ? 1u : 0u) << c.name;
        EXPECT_EQ(m_Slot != nullptr, c.sent) << c.name;
        EXPECT_EQ(PlayerPrefsGetString("StatsDone", ""), c.markerAfter) << c.name;
        seen = count;
        ReleaseHardwareStatsDownload(&m_Slot);
    }
    // The player settings' switch.
    PlayerPrefsDeleteKey("StatsDone");
    SetupCommandLine(0, nullptr);
    static const char* const interactive[] = {"vorel-player"};
    SetupCommandLine(1, interactive);
    SetHardwareStatsEndpoint(m_Server.URL("/HWStats.cgi"));
    m_Settings->enableHWStatistics = false;
    SendHardwareStats(&m_Slot);
    EXPECT_EQ(m_Slot, nullptr);
}

TEST(HardwareStatsForm, PythonDecodesTheValuesInTheTableOrder)
{
    HardwareStatsValues v;
    v.os = "Linux 6.1 & more";
    v.cpu = "x86_64 \"fast\" = yes";
    v.gfxName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    v.gfxVendor = "Mesa/X.org";
    v.gfxVersion = "OpenGL ES 3.2 Mesa 22.3.6";
    v.gfxDriver = "Mesa 22.3.6";
    v.cpuCount = 8;
    v.ramMB = 24000;
    v.vramMB = 512;
    v.screenWidth = 640;
    v.screenHeight = 960;
    v.depthTextures = true;
    v.shadowSamplers = false;
    v.appId = "com.example.t\xC3\xA9st";
    v.uuid = "0123456789abcdef0123456789abcdef";
    v.model = "x86_64";
    v.build = "1.2.3";
    TemporaryFolder folder;
    std::string decoded = DecodeWithPython(folder, BuildHardwareStatsForm(v), GetHardwareStatsReportKey());
    std::string hash;
    size_t at = decoded.find("hash\t'");
    ASSERT_NE(at, std::string::npos) << decoded;
    hash = decoded.substr(at + 6, 32);
    std::string expected = "os\t'Linux 6.1 & more'\n"
                           "cpu\t'x86_64 \"fast\" = yes'\n"
                           "gfxname\t'llvmpipe (LLVM 15.0.6, 256 bits)'\n"
                           "gfxvendor\t'Mesa/X.org'\n"
                           "gfxversion\t'OpenGL ES 3.2'\n"
                           "gfxdriver\t'Mesa 22.3.6'\n"
                           "cpucount\t'8'\n"
                           "ram\t'24000'\n"
                           "vram\t'512'\n"
                           "screen\t'640 x 960'\n"
                           "platform\t'8'\n"
                           "flags\t'16779456'\n"
                           "hash\t'" + hash + "'\n"
                           "appId\t'com.example.t\xC3\xA9st'\n"
                           "uuid\t'0123456789abcdef0123456789abcdef'\n"
                           "model\t'x86_64'\n"
                           "vorel\t'4.5.1f3'\n"
                           "build\t'1.2.3'\n"
                           "md5 " + hash + "\n";
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(GetHardwareStatsReportKey().size(), 28u);
}

TEST(HardwareStatsForm, FlagsEscapingAndVersionCut)
{
    EXPECT_EQ(HardwareStatsFlags(false, false), (1 << 6) | (1 << 7) | (1 << 11));
    EXPECT_EQ(HardwareStatsFlags(true, false), (1 << 6) | (1 << 7) | (1 << 11) | (1 << 24));
    EXPECT_EQ(HardwareStatsFlags(false, true), (1 << 6) | (1 << 7) | (1 << 11) | (1 << 25));

    struct EscapeCase
    {
        const char* in;
        const char* out;
    } escapes[] = {{" ", "+"}, {"/", "%2f"}, {"=", "%3d"}, {"&", "%26"}, {"\xC3", "%c3"}, {"\x1f", "%1f"},
                   {"azAZ09-.~_", "azAZ09-.~_"}, {"@;:<>?\"'\\!#%+", "%40%3b%3a%3c%3e%3f%22%27%5c%21%23%25%2b"}};
    for (const EscapeCase& c : escapes)
        EXPECT_EQ(UrlFormEscape(c.in), c.out) << c.in;

    struct CutCase
    {
        const char* version;
        const char* driver;
        const char* out;
    } cuts[] = {{"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
                {"OpenGL ES 2.0 build 7 (rev)", "build 7", "OpenGL ES 2.0 (rev)"},
                {"Mesa 22.3.6 ES", "Mesa 22.3.6", "Mesa 22.3.6 ES"},
                {" Mesa 22", "Mesa 22", " Mesa 22"},
                {"OpenGL ES 3.0", "n/a", "OpenGL ES 3.0"}};
    for (const CutCase& c : cuts)
        EXPECT_EQ(CutDriverFromVersion(c.version, c.driver), c.out) << c.version;
}
