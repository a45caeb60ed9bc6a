// Downloads against the test server: what goes out (methods, bodies, the engine-version header,
// user information, credentials and their hosts), what error texts come back, progress and time
// estimates, and the hostile-server table.

#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Classes/Vorel/WWWConnection.h"
#include "Classes/iPhoneWWW.h"
#include "Runtime/HostServices/PlatformUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
DownloadPtr Post(const std::string& url, const std::string& body, const WWWHeaders& headers = {})
{
    return DownloadPtr(WWW::Create(url.c_str(), body.data(), int(body.size()), headers));
}

bool WaitDone(WWW& download, double cap = 60.0)
{
    return PollUntil([&] { return download.IsDownloadingDone(); }, cap);
}

class DownloadRequestTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_Server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_Server->IsRunning()); }
    // The requests that arrived since the last call.
    std::vector<LoggedRequest> NewRequests()
    {
        std::vector<LoggedRequest> all = s_Server->Requests();
        std::vector<LoggedRequest> fresh(all.begin() + std::ptrdiff_t(std::min(m_Seen, all.size())), all.end());
        m_Seen = all.size();
        return fresh;
    }
    static TestServer* s_Server;
    size_t m_Seen = 0;
};
TestServer* DownloadRequestTest::s_Server = nullptr;

struct RequestCase
{
    const char* name;
    bool post;
    const char* body;
    const char* callerHeader; // "Name: value" or null
    const char* expectMethod;
    const char* expectLength; // Content-Length the server saw, or null for none
    const char* expectVersion;
};

class DownloadMethodTest : public DownloadRequestTest, public ::testing::WithParamInterface<RequestCase>
{
};
}

TEST_P(DownloadMethodTest, RequestGoesOutAsTheTableSays)
{
    const RequestCase& c = GetParam();
    NewRequests();
    WWWHeaders headers;
    if (c.callerHeader)
    {
        std::string h = c.callerHeader;
        headers[h.substr(0, h.find(':'))] = h.substr(h.find(':') + 2);
    }
    DownloadPtr download = c.post ? Post(s_Server->URL("/echo"), c.body, headers) : Get(s_Server->URL("/echo"), headers);
    ASSERT_TRUE(WaitDone(*download));
    EXPECT_EQ(ErrorOf(*download), "");
    std::vector<LoggedRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.expectMethod);
    EXPECT_EQ(requests[0].body, c.body);
    const std::string* length = requests[0].Header("Content-Length");
    if (c.expectLength)
    {
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(*length, c.expectLength);
    }
    else
    {
        EXPECT_EQ(length, nullptr);
    }
    const std::string* version = requests[0].Header("X-Vorel-Version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(*version, c.expectVersion);
    EXPECT_EQ(std::string(download->GetData(), download->GetData() + download->GetSize()), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DownloadMethodTest,
    ::testing::Values(RequestCase{"Get", false, "", nullptr, "GET", nullptr, "4.5.1f3"},
                      RequestCase{"Post", true, "a=1&b=2", nullptr, "POST", "7", "4.5.1f3"},
                      RequestCase{"EmptyPostIsGet", true, "", nullptr, "GET", nullptr, "4.5.1f3"},
                      RequestCase{"PostKeepsTrueLength", true, "abc", "Content-Length: 999", "POST", "3", "4.5.1f3"},
                      RequestCase{"CallerVersionReplaced", false, "", "X-Vorel-Version: 1.0", "GET", nullptr, "4.5.1f3"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(DownloadVersionHeader, AddedOnlyForLowerCaseHttpUrlsOfFourOrMoreBytes)
{
    struct Case
    {
        const char* url;
        bool added;
    } cases[] = {{"http://a/", true}, {"https://a/", true}, {"http", true}, {"HTTP://a/", false},
                 {"file:///tmp/x", false}, {"htt", false}, {"", false}};
    WWWHeaders caller = {{"X-Vorel-Version", "mine"}, {"Accept", "x"}};
    for (const Case& c : cases)
    {
        WWWHeaders headers = WWWHeadersForURL(c.url, caller);
        EXPECT_EQ(headers["X-Vorel-Version"], c.added ? "4.5.1f3" : "mine") << c.url;
        EXPECT_EQ(headers["Accept"], "x");
    }
}

TEST_F(DownloadRequestTest, UpperCaseSchemeSendsNoVersionHeader)
{
    NewRequests();
    std::string url = s_Server->URL("/echo");
    url.replace(0, 4, "HTTP");
    DownloadPtr download = Get(url);
    ASSERT_TRUE(WaitDone(*download));
    std::vector<LoggedRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("X-Vorel-Version"), nullptr);
}

TEST_F(DownloadRequestTest, FileUrlReadsTheFile)
{
    TemporaryFolder folder;
    std::string path = folder.Path() + "/data.bin";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite("file body", 1, 9, f);
        std::fclose(f);
    }
    DownloadPtr download = Get("file://" + path);
    ASSERT_TRUE(WaitDone(*download));
    EXPECT_EQ(ErrorOf(*download), "");
    EXPECT_EQ(std::string(download->GetData(), download->GetData() + download->GetSize()), "file body");
    DownloadPtr missing = Get("file://" + folder.Path() + "/missing");
    ASSERT_TRUE(WaitDone(*missing));
    EXPECT_NE(ErrorOf(*missing), "");
}

TEST_F(DownloadRequestTest, UserInformationIsTakenOutAndSentOnlyAfterTheFirstChallenge)
{
    NewRequests();
    std::string port = std::to_string(s_Server->GetPort());
    std::string url = "http://joe:pa55@127.0.0.1:" + port + "/auth?user=joe&pw=pa55#part";
    DownloadPtr download = Get(url);
    ASSERT_TRUE(WaitDone(*download));
    EXPECT_EQ(ErrorOf(*download), "");
    EXPECT_EQ(std::string(download->GetData(), download->GetData() + download->GetSize()), "secret");
    EXPECT_STREQ(download->GetUrl(), ("http://127.0.0.1:" + port + "/auth?user=joe&pw=pa55#part").c_str());
    std::vector<LoggedRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const LoggedRequest& r : requests)
        EXPECT_EQ(r.requestLine, "GET /auth?user=joe&pw=pa55 HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Authorization"), nullptr);
    ASSERT_NE(requests[1].Header("Authorization"), nullptr);
    EXPECT_EQ(*requests[1].Header("Authorization"), "Basic am9lOnBhNTU=");
}

TEST_F(DownloadRequestTest, CredentialRulesFailTheDownload)
{
    std::string port = std::to_string(s_Server->GetPort());
    struct Case
    {
        const char* name;
        std::string url;
        size_t requests;
        bool credentialSent;
    } cases[] = {
        {"wrong password: the second challenge is cancelled", "http://joe:bad@127.0.0.1:" + port + "/auth?user=joe&pw=pa55", 2, true},
        {"empty password: no credential", "http://joe:@127.0.0.1:" + port + "/auth?user=joe&pw=", 1, false},
        {"redirect to another host: no credential there",
         "http://joe:pa55@127.0.0.1:" + port + "/redirect?to=http%3A%2F%2Flocalhost%3A" + port + "%2Fauth%3Fuser%3Djoe%26pw%3Dpa55",
         2, false},
    };
    for (const Case& c : cases)
    {
        NewRequests();
        DownloadPtr download = Get(c.url);
        ASSERT_TRUE(WaitDone(*download)) << c.name;
        EXPECT_NE(ErrorOf(*download).find("authentication challenge"), std::string::npos) << c.name << ": " << ErrorOf(*download);
        std::vector<LoggedRequest> requests = NewRequests();
        EXPECT_EQ(requests.size(), c.requests) << c.name;
        bool sent = false;
        for (const LoggedRequest& r : requests)
            sent = sent || r.Header("Authorization") != nullptr;
        EXPECT_EQ(sent, c.credentialSent) << c.name;
    }
}

TEST_F(DownloadRequestTest, StatusOutsideTwoHundredsIsAnErrorWithReadableHeaders)
{
    struct Case
    {
        const char* path;
        const char* error;
    } cases[] = {{"/status/304", "304: not modified"}, {"/status/500", "500: internal server error"},
                 {"/status/404", "404: not found"}, {"/status/204", ""}};
    for (const Case& c : cases)
    {
        DownloadPtr download = Get(s_Server->URL(c.path));
        ASSERT_TRUE(WaitDone(*download)) << c.path;
        EXPECT_EQ(ErrorOf(*download), c.error) << c.path;
        EXPECT_TRUE(download->IsDone());
        EXPECT_NE(download->GetResponseHeaders().find("X-Test: yes\n"), std::string::npos) << c.path;
    }
}

TEST_F(DownloadRequestTest, ProgressBeforeAnyResponse)
{
    NewRequests();
    DownloadPtr get = Get(s_Server->URL("/silent"));
    EXPECT_EQ(get->GetProgress(), 0.0f);
    EXPECT_EQ(get->GetUploadProgress(), 0.0f);
    EXPECT_EQ(get->GetETA(), 0.0);
    EXPECT_EQ(get->GetError(), nullptr);
    EXPECT_EQ(get->GetResponseHeaders(), "");
    EXPECT_FALSE(get->IsDone());

    // A post whose body has gone out while the server keeps its answer back.
    std::string body(300000, 'p');
    DownloadPtr post = Post(s_Server->URL("/silent"), body);
    EXPECT_EQ(post->GetUploadProgress(), 0.0f);
    ASSERT_TRUE(PollUntil([&] { return post->GetUploadProgress() == 1.0f; }));
    EXPECT_FALSE(post->IsDone());
    static_cast<iPhoneWWW*>(post.get())->OnUploadProgress(150000, 300000);
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 0.5f);
    // Both requests are in the server's log before the case ends, so that a later case of the
    // suite's server does not count them among its own.
    int arrived = 0;
    EXPECT_TRUE(PollUntil([&] {
        for (const LoggedRequest& r : NewRequests())
            arrived += r.path == "/silent" ? 1 : 0;
        return arrived == 2;
    }));
}

TEST_F(DownloadRequestTest, ProgressWithoutContentLengthStaysZeroUntilTheEnd)
{
    DownloadPtr download = Get(s_Server->URL("/nolength?size=3000000"));
    bool sawBytes = false;
    ASSERT_TRUE(PollUntil([&] {
        if (download->IsDownloadingDone())
            return true;
        sawBytes = sawBytes || download->GetPartialSize() > 0;
        EXPECT_EQ(download->GetProgress(), 0.0f);
        EXPECT_EQ(download->GetETA(), 0.0);
        return false;
    }));
    EXPECT_EQ(ErrorOf(*download), "");
    EXPECT_EQ(download->GetProgress(), 1.0f);
    EXPECT_EQ(download->GetSize(), 3000000);
    EXPECT_EQ(download->GetUploadProgress(), 1.0f);
}

TEST_F(DownloadRequestTest, MoreBytesThanAnnouncedGiveProgressAboveOne)
{
    // The delegate's reports as a server that sends 1,500 bytes after announcing 1,000 makes them
    // (libcurl itself stops at the announced length).
    DownloadPtr download = Get(s_Server->URL("/silent"));
    iPhoneWWW* backend = static_cast<iPhoneWWW*>(download.get());
    VorelWWWConnectionDelegate* delegate = backend->GetConnection();
    URLResponse response;
    response.isHTTP = true;
    response.statusCode = 200;
    response.expectedContentLength = 1000;
    delegate->DidReceiveResponse(*delegate->GetConnection(), response);
    std::vector<unsigned char> bytes(1500, 7);
    delegate->DidReceiveData(*delegate->GetConnection(), bytes.data(), 1000);
    EXPECT_FLOAT_EQ(download->GetProgress(), 1.0f);
    delegate->DidReceiveData(*delegate->GetConnection(), bytes.data(), 500);
    EXPECT_FLOAT_EQ(download->GetProgress(), 1.5f);
    EXPECT_FALSE(download->IsDone());
    // A hostile announced length reserves no more than 64 KB ahead.
    DownloadPtr hostile = Get(s_Server->URL("/silent"));
    VorelWWWConnectionDelegate* second = static_cast<iPhoneWWW*>(hostile.get())->GetConnection();
    response.expectedContentLength = 2000000000;
    second->DidReceiveResponse(*second->GetConnection(), response);
    second->DidReceiveData(*second->GetConnection(), bytes.data(), 10);
    EXPECT_LE(second->GetCapacity(), 64u * 1024u);
}

TEST(DownloadTimeEstimate, TableOfElapsedAndReceivedBytes)
{
    double now = GetTimeSinceStartup();
    EXPECT_NEAR(EstimateDownloadTimeLeft(500, 1000, now - 2.0), 2.0, 0.05);
    // 0.02 s counts as 0.1 s: 500 bytes in 0.1 s leave 0.1 s for the other 500.
    EXPECT_NEAR(EstimateDownloadTimeLeft(500, 1000, GetTimeSinceStartup() - 0.02), 0.1, 1e-9);
    EXPECT_EQ(EstimateDownloadTimeLeft(1500, 1000, now - 2.0), 0.0);
    EXPECT_EQ(EstimateDownloadTimeLeft(500, 0, now - 2.0), 0.0);
}

namespace
{
struct HostileCase
{
    const char* name;
    const char* path;
    bool cancel;
    const char* error = nullptr; // the error, when the case has one of its own
};

class DownloadHostileTest : public DownloadRequestTest, public ::testing::WithParamInterface<HostileCase>
{
};
}

TEST_P(DownloadHostileTest, EndsWithAnErrorAndBoundedMemory)
{
    const HostileCase& c = GetParam();
    long stall = GetURLConnectionStallSeconds();
    SetURLConnectionStallSeconds(3);
    DownloadPtr download = Get(s_Server->URL(c.path));
    if (c.cancel)
    {
        ASSERT_TRUE(PollUntil([&] { return download->GetPartialSize() > 1000000; }));
        download->Cancel();
        URLConnectionPoll();
        EXPECT_TRUE(download->IsDone());
        EXPECT_EQ(ErrorOf(*download), "aborted");
        int size = download->GetSize();
        PollUntil([] { return false; }, 0.2);
        EXPECT_EQ(download->GetSize(), size); // nothing arrives after the abort
    }
    else
    {
        EXPECT_TRUE(WaitDone(*download, 30.0));
        EXPECT_NE(ErrorOf(*download), "");
        if (c.error)
        {
            EXPECT_EQ(ErrorOf(*download), c.error);
        }
    }
    EXPECT_LE(download->GetSize(), 64 * 1024 * 1024);
    std::printf("[ %s ] %s\n", c.name, ErrorOf(*download).c_str());
    SetURLConnectionStallSeconds(stall);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, DownloadHostileTest,
    ::testing::Values(HostileCase{"LengthOf4294967295", "/length?announce=4294967295&size=100", false},
                      HostileCase{"LengthOf2Pow40", "/length?announce=1099511627776&size=100", false},
                      HostileCase{"HugeStatus", "/rawstatus?line=HTTP%2F1.1%2099999999%20X", false},
                      HostileCase{"HeaderOf1MB", "/bigheader", false,
                                  "A response header line is longer than the limit of 102400 bytes"},
                      HostileCase{"ClosedMidBody", "/length?announce=100000&size=1000", false},
                      HostileCase{"EndlessThenCancel", "/endless", true},
                      HostileCase{"NeverAnswers", "/silent", false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadRequestTest, BodyAboveTheCapFailsTheDownload)
{
    int64_t cap = GetURLConnectionBodyCap();
    SetURLConnectionBodyCap(100000);
    DownloadPtr download = Get(s_Server->URL("/body?size=300000"));
    ASSERT_TRUE(WaitDone(*download));
    EXPECT_NE(ErrorOf(*download).find("limit of 100000 bytes"), std::string::npos) << ErrorOf(*download);
    EXPECT_LE(download->GetSize(), 100000);
    SetURLConnectionBodyCap(cap);
}

// A large body lands whole and byte for byte: the server repeats a block of 262,144 bytes, byte i
// of the block being i mod 251 (so a lost, doubled or shifted piece shows at its offset).
TEST_F(DownloadRequestTest, FiftyMegabyteBodyEqualsTheServersBytes)
{
    const int size = 50 * 1024 * 1024;
    DownloadPtr download = Get(s_Server->URL("/body?size=" + std::to_string(size)));
    ASSERT_TRUE(WaitDone(*download, 120.0));
    ASSERT_EQ(ErrorOf(*download), "");
    ASSERT_EQ(download->GetSize(), size);
    const unsigned char* bytes = download->GetData();
    ASSERT_NE(bytes, nullptr);
    std::vector<unsigned char> block(262144);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (unsigned char)(i % 251);
    for (int offset = 0; offset < size; offset += int(block.size()))
    {
        const size_t n = std::min(block.size(), size_t(size - offset));
        ASSERT_EQ(std::memcmp(bytes + offset, block.data(), n), 0) << "the block at offset " << offset << " differs";
    }
}

TEST_F(DownloadRequestTest, CancelOnADoneDownloadDoesNothing)
{
    DownloadPtr download = Get(s_Server->URL("/body?size=10"));
    ASSERT_TRUE(WaitDone(*download));
    download->Cancel();
    PollUntil([] { return false; }, 0.1);
    EXPECT_EQ(ErrorOf(*download), "");
    EXPECT_EQ(download->GetSize(), 10);
}

TEST(DownloadStatusPhrases, StandardPhrasesInLowerCase)
{
    EXPECT_STREQ(LocalizedStringForStatusCode(404), "not found");
    EXPECT_STREQ(LocalizedStringForStatusCode(304), "not modified");
    EXPECT_STREQ(LocalizedStringForStatusCode(500), "internal server error");
    EXPECT_STREQ(LocalizedStringForStatusCode(599), "server error");
}

TEST(DownloadBackend, LargeStatusIsFormattedInFull)
{
    URLRequest request;
    iPhoneWWW* backend = static_cast<iPhoneWWW*>(WWW::Create("file:///nonexistent-vorel-test", nullptr, 0, {}));
    backend->OnHTTPError(-2147483647 - 1, "unknown");
    EXPECT_STREQ(backend->GetError(), "-2147483648: unknown");
    backend->Release();
}

TEST_F(DownloadRequestTest, AsynchronousRequestRunsOnTheQueueThread)
{
    URLOperationQueue queue;
    URLRequest request;
    request.url = s_Server->URL("/body?size=1000");
    std::thread::id handlerThread;
    std::string error = "unset";
    size_t size = 0;
    int status = 0;
    CustomSendAsynchronousRequest(request, queue, [&](const URLResponse& response, const std::vector<unsigned char>& data,
                                                      const std::string& text) {
        handlerThread = std::this_thread::get_id();
        error = text;
        size = data.size();
        status = response.statusCode;
    });
    request.url = s_Server->URL("/status/404");
    CustomSendAsynchronousRequest(request, queue, [&](const URLResponse& response, const std::vector<unsigned char>&,
                                                      const std::string&) { status = status * 1000 + response.statusCode; });
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(error, "");
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(status, 200404);
}

TEST_F(DownloadRequestTest, AnOverLongHeaderLineOnTheQueueSaysSo)
{
    URLOperationQueue queue;
    URLRequest request;
    request.url = s_Server->URL("/bigheader");
    std::string error = "unset";
    CustomSendAsynchronousRequest(request, queue, [&](const URLResponse&, const std::vector<unsigned char>&,
                                                      const std::string& text) { error = text; });
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(error, "A response header line is longer than the limit of 102400 bytes");
}

TEST_F(DownloadRequestTest, DigestOfferIsAnsweredWithDigest)
{
    NewRequests();
    std::string port = std::to_string(s_Server->GetPort());
    DownloadPtr download = Get("http://joe:pa55@127.0.0.1:" + port + "/digest?user=joe&pw=pa55");
    ASSERT_TRUE(WaitDone(*download));
    EXPECT_EQ(ErrorOf(*download), "");
    EXPECT_EQ(std::string(download->GetData(), download->GetData() + download->GetSize()), "digest");
    std::vector<LoggedRequest> requests = NewRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.front().Header("Authorization"), nullptr);
    ASSERT_NE(requests.back().Header("Authorization"), nullptr);
    EXPECT_EQ(requests.back().Header("Authorization")->compare(0, 7, "Digest "), 0);
    for (const LoggedRequest& r : requests)
        EXPECT_TRUE(!r.Header("Authorization") || r.Header("Authorization")->compare(0, 6, "Basic ") != 0);

    // A wrong password: the second challenge is cancelled.
    DownloadPtr wrong = Get("http://joe:bad@127.0.0.1:" + port + "/digest?user=joe&pw=pa55");
    ASSERT_TRUE(WaitDone(*wrong));
    EXPECT_NE(ErrorOf(*wrong).find("authentication challenge (HTTP Digest)"), std::string::npos) << ErrorOf(*wrong);
}
