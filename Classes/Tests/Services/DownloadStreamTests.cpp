// Downloads that carry streamed asset files, the wait for a finished download through the
// delayed-call manager, and server trust with certificates made by openssl req -x509.

#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Classes/Vorel/WWWConnection.h"
#include "Classes/iPhoneWWW.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace
{
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<unsigned char> SmallStreamedFile(StreamedFileLayout* layout)
{
    std::vector<unsigned char> a(5000), b(70000);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = (unsigned char)(i * 7);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (unsigned char)(i % 13);
    return PackStreamedFile({{"CAB-first", a}, {"CAB-second", b}}, StreamedFilePackOptions(), layout);
}

class DownloadStreamTest : public ::testing::Test
{
public:
    void SetUp() override { ASSERT_TRUE(m_Server.IsRunning()); }
    TestServer m_Server;
    TemporaryFolder m_Folder;
};
}

TEST_F(DownloadStreamTest, TrickledHeaderLeavesTheDownloadUndecidedThenFeedsEveryByte)
{
    StreamedFileLayout layout;
    std::vector<unsigned char> file = SmallStreamedFile(&layout);
    std::string path = m_Folder.Path() + "/stream.vorel3d";
    WriteFile(path, file);
    DownloadPtr download = Get(m_Server.URL("/file?trickle=" + std::to_string(layout.headerSize + 8) + "&path=" + path));
    download->SetThreadPriority(0);
    EXPECT_EQ(download->GetThreadPriority(), 0);
    int undecidedPolls = 0;
    ASSERT_TRUE(PollUntil([&] {
        if (download->GetWebStream())
            return true;
        if (download->GetPartialSize() < int(layout.headerSize))
        {
            EXPECT_FALSE(download->IsStreamDecided());
            ++undecidedPolls;
        }
        return download->IsDownloadingDone();
    }));
    EXPECT_GT(undecidedPolls, 0);
    WebStream* stream = download->GetWebStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(download->IsStreamDecided());
    EXPECT_EQ(stream->GetThreadPriority(), 0); // the stored priority, given when the stream was made
    download->SetThreadPriority(4);
    EXPECT_EQ(stream->GetThreadPriority(), 4);

    // The worker is held: the transfer ends while the stream is not done, and the download follows
    // the stream.
    stream->SetWorkerHeld(true);
    ASSERT_TRUE(PollUntil([&] { return download->IsDownloadingDone(); }));
    EXPECT_EQ(ErrorOf(*download), "");
    EXPECT_EQ(download->GetBytesFed(), int(file.size()));
    EXPECT_FALSE(download->IsDone());
    stream->SetWorkerHeld(false);
    ASSERT_TRUE(PollUntil([&] { return download->IsDone(); }));
    // Done means ready; the reader's wait brings the worker to its end.
    download->BlockUntilDone();
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_FALSE(stream->HasError());
    // The stream counts the data section after the header: every byte reached it.
    EXPECT_EQ(stream->GetBytesReceived() + layout.headerSize, file.size());
    EXPECT_EQ(download->GetWebStreamFileSize(), int(file.size()));
}

TEST_F(DownloadStreamTest, StreamErrorShowsWithTheUrl)
{
    std::vector<unsigned char> file = SmallStreamedFile(nullptr);
    std::string path = m_Folder.Path() + "/stream.vorel3d";
    WriteFile(path, file);
    std::string url = m_Server.URL("/file?path=" + path);
    // A CRC that cannot match fails the stream.
    DownloadPtr download(WWW::Create(url.c_str(), nullptr, 0, {}, false, 0, 0x12345678u));
    ASSERT_TRUE(PollUntil([&] { return download->IsDone(); }));
    ASSERT_NE(download->GetWebStream(), nullptr);
    ASSERT_TRUE(download->GetWebStream()->HasError());
    std::string expected = download->GetWebStream()->GetError() + " URL: " + url;
    EXPECT_EQ(ErrorOf(*download), expected);
    EXPECT_EQ(ErrorOf(*download), expected); // built once, answered again
}

TEST_F(DownloadStreamTest, BodyThatIsNoStreamedFileAnswersFromTheTransfer)
{
    DownloadPtr download = Get(m_Server.URL("/body?size=5000"));
    ASSERT_TRUE(PollUntil([&] { return download->IsDownloadingDone(); }));
    EXPECT_TRUE(download->IsStreamDecided());
    EXPECT_EQ(download->GetWebStream(), nullptr);
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetWebStreamFileSize(), 0);
    // A body shorter than any header is decided when the transfer ends.
    DownloadPtr tiny = Get(m_Server.URL("/body?size=3"));
    ASSERT_TRUE(PollUntil([&] { return tiny->IsDownloadingDone(); }));
    EXPECT_TRUE(tiny->IsDone());
}

namespace
{
double s_Time = 0.0;
int s_Frame = 0;
double ClockTime() { return s_Time; }
int ClockFrame() { return s_Frame; }
int s_Callbacks = 0, s_Cleanups = 0;
void Callback(Object*, void* userData) { ++s_Callbacks; }
void Cleanup(void*) { ++s_Cleanups; }

class DownloadWaitTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        s_Time = 10.0;
        s_Frame = 5;
        s_Callbacks = s_Cleanups = 0;
        const FrameClock clock = {&ClockTime, &ClockFrame};
        SetDelayedCallClock(&clock);
        void* memory = AllocateObjectRecord(sizeof(DelayedCallManager), kMemBaseObject);
        m_Manager = new (memory) DelayedCallManager(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateInstanceID(*m_Manager);
        SetManagerPtrInContext(ManagerSlot::DelayedCallManager, m_Manager);
        m_Target = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerSlot::DelayedCallManager, nullptr);
        DeleteObjectLocked(m_Manager);
        if (m_Target)
            DeleteObjectLocked(m_Target);
        SetDelayedCallClock(nullptr);
    }
    void Frame()
    {
        ++s_Frame;
        s_Time += 0.016;
        m_Manager->Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
    TestServer m_Server;
};
}

TEST_F(DownloadWaitTest, FinishedDownloadCallsBackInTheNextFrameNotAtOnce)
{
    DownloadPtr download = Get(m_Server.URL("/body?size=10"));
    ASSERT_TRUE(PollUntil([&] { return download->IsDone(); }));
    WWW::CallWhenDone(download.get(), &Callback, m_Target, nullptr, &Cleanup);
    EXPECT_EQ(download->GetRefCount(), 2);
    m_Manager->Update(DelayedCallManager::kRunDynamicFrameRate); // the same frame
    EXPECT_EQ(s_Callbacks, 0);
    Frame();
    EXPECT_EQ(s_Callbacks, 1);
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_EQ(download->GetRefCount(), 1);
    Frame();
    EXPECT_EQ(s_Callbacks, 1);
}

TEST_F(DownloadWaitTest, RunningDownloadIsCheckedEveryFrameUntilDone)
{
    DownloadPtr download = Get(m_Server.URL("/silent"));
    WWW::CallWhenDone(download.get(), &Callback, m_Target, nullptr, &Cleanup);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(s_Callbacks, 0);
    download->Cancel();
    URLConnectionPoll();
    ASSERT_TRUE(download->IsDone()); // a cancelled download is done ("aborted")
    Frame();
    EXPECT_EQ(s_Callbacks, 1);
    EXPECT_EQ(s_Cleanups, 1);
}

TEST_F(DownloadWaitTest, DestroyedObjectRunsOnlyTheCleanupAndReleasesTheDownload)
{
    DownloadPtr download = Get(m_Server.URL("/body?size=10"));
    ASSERT_TRUE(PollUntil([&] { return download->IsDone(); }));
    WWW::CallWhenDone(download.get(), &Callback, m_Target, nullptr, &Cleanup);
    DeleteObjectLocked(m_Target);
    m_Target = nullptr;
    Frame();
    EXPECT_EQ(s_Callbacks, 0);
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_EQ(download->GetRefCount(), 1);
}

namespace
{
class DownloadTrustTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        const std::string& f = s_Folder->Path();
        auto make = [&](const char* name, const char* host) {
            return RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout '" + f + "/" + name +
                              ".key' -out '" + f + "/" + name + ".pem' -subj '/CN=" + host +
                              "' -addext 'subjectAltName=DNS:" + host + (std::string(host) == "localhost" ? ",IP:127.0.0.1" : "") +
                              "' >/dev/null 2>&1");
        };
        s_Made = make("server", "localhost") && make("other", "localhost") && make("wronghost", "other.invalid");
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    void TearDown() override
    {
        WWWDelegateClassName = "VorelWWWConnectionDelegate";
        SetWWWSelfSignedCertAnchors({});
    }
    static std::string File(const char* name) { return s_Folder->Path() + "/" + name; }
    static TemporaryFolder* s_Folder;
    static bool s_Made;
};
TemporaryFolder* DownloadTrustTest::s_Folder = nullptr;
bool DownloadTrustTest::s_Made = false;

std::string Fetch(TestServer& server)
{
    DownloadPtr download = Get(server.URL("/body?size=100", "localhost"));
    if (!PollUntil([&] { return download->IsDownloadingDone(); }))
        return "timed out";
    return ErrorOf(*download);
}
}

TEST_F(DownloadTrustTest, SelfSignedServerIsAcceptedOnlyThroughItsConfiguredAnchor)
{
    ASSERT_TRUE(s_Made);
    TestServer server({"--cert", File("server.pem"), "--key", File("server.key")});
    ASSERT_TRUE(server.IsRunning());
    EXPECT_NE(Fetch(server), "") << "the system store does not trust the self-signed server";

    WWWDelegateClassName = "VorelWWWConnectionSelfSignedCertDelegate";
    EXPECT_NE(Fetch(server), "") << "no anchor configured";
    SetWWWSelfSignedCertAnchors({File("other.pem")});
    EXPECT_NE(Fetch(server), "") << "another anchor";
    SetWWWSelfSignedCertAnchors({File("server.pem")});
    EXPECT_EQ(Fetch(server), "");
    // The default delegate does not take the anchors.
    WWWDelegateClassName = "VorelWWWConnectionDelegate";
    EXPECT_NE(Fetch(server), "");
}

TEST_F(DownloadTrustTest, CertificateForAnotherHostNameFailsWithEitherDelegate)
{
    ASSERT_TRUE(s_Made);
    TestServer server({"--cert", File("wronghost.pem"), "--key", File("wronghost.key")});
    ASSERT_TRUE(server.IsRunning());
    EXPECT_NE(Fetch(server), "");
    WWWDelegateClassName = "VorelWWWConnectionSelfSignedCertDelegate";
    SetWWWSelfSignedCertAnchors({File("wronghost.pem")});
    std::string error = Fetch(server);
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("host name"), std::string::npos) << error;
}

namespace
{
std::vector<std::string> s_Assertions;
void RecordAssertion(const char* file, int, const char* text) { s_Assertions.push_back(std::string(file) + ": " + text); }
}

TEST(DownloadClassNames, UnknownNamesStopOnTheAssertions)
{
    s_Assertions.clear();
    SetUIAssertionHandler(&RecordAssertion);
    WWWDelegateClassName = "NoSuchDelegate";
    WWWRequestProviderClassName = "NoSuchProvider";
    DownloadPtr download = Get("file:///nonexistent-vorel");
    WWWDelegateClassName = "VorelWWWConnectionDelegate";
    WWWRequestProviderClassName = "VorelWWWRequestDefaultProvider";
    SetUIAssertionHandler(nullptr);
    ASSERT_EQ(s_Assertions.size(), 2u);
    EXPECT_EQ(s_Assertions[0], "Classes/Vorel/WWWConnection: You MUST subclass VorelWWWConnectionDelegate");
    EXPECT_EQ(s_Assertions[1], "Classes/Vorel/WWWConnection: You MUST implement VorelWWWRequestProvider protocol");
}
