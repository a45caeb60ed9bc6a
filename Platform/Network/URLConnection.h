#pragma once

// HTTP(S) and file:// transfers over libcurl, shaped like the platform's URL connection: one easy
// handle per connection, one multi handle for all of them, polled without blocking from the host's
// run loop once per pass on the main thread. Every delegate message is sent from that poll (never
// from inside libcurl), in this order: an authentication challenge (a 401 answer with a Basic or
// Digest offer, before any response report), the response (after redirects: final status, headers
// in the order received, expected length or -1), data, then finished or failed; upload progress
// for bodies. After a failure, a finish or a Cancel no further message arrives.
//
// Defaults: redirects followed (at most 16, to http and https only); a transfer that makes no
// progress for the stall time (60 s by default) fails; credentials are never sent ahead of a
// challenge and never to a host other than the challenged one; server certificates are checked
// against Debian's CA bundle plus the delegate's extra anchors, and the host name is verified.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> URLHeaderList;

struct URLRequest
{
    std::string method = "GET"; // "GET" or "POST"
    std::string url;            // without user information
    URLHeaderList headers;      // sent in this order; names or values with CR, LF or NUL are dropped
    std::vector<unsigned char> body;
    bool hasBody = false;
};

struct URLResponse
{
    bool isHTTP = false;         // false for file:// transfers
    int statusCode = 0;          // HTTP status; 0 for other protocols
    URLHeaderList headers;       // of the final response, in the order received
    int64_t expectedContentLength = -1;
    std::string url;             // the effective URL after redirects
};

class URLConnection;
void URLConnectionPoll();

// A challenge handed to the delegate; answer it exactly once with UseCredential or Cancel (an
// unanswered challenge counts as cancelled when the delegate message returns).
struct URLAuthenticationChallenge
{
    std::string authenticationMethod; // "NSURLAuthenticationMethodHTTPBasic" / "...HTTPDigest"
    std::string host;                 // host of the answer that asked for it
    std::string url;                  // URL that answered 401
    int previousFailureCount = 0;
};

// Storage a delegate that keeps the whole body gives its connection: the received bytes are
// appended to it as libcurl hands them over, so they are copied once. Append answers false when it
// cannot hold them (the transfer then fails); it must not throw, run delegate logic or touch the
// connection.
class URLBodyStorage
{
public:
    virtual bool Append(const unsigned char* bytes, size_t length) noexcept = 0;

protected:
    ~URLBodyStorage() {}
};

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() {}
    virtual void DidReceiveResponse(URLConnection& connection, const URLResponse& response) {}
    virtual void DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length) {}
    // The delegate's body storage, asked once when the connection starts; null (the default): the
    // bytes come through DidReceiveData. With storage, DidReceiveStoredData reports instead, in
    // the same place in the order of messages, how many bytes were appended since the last report.
    virtual URLBodyStorage* BodyStorage() { return nullptr; }
    virtual void DidReceiveStoredData(URLConnection& connection, size_t length) {}
    virtual void DidFinishLoading(URLConnection& connection) {}
    virtual void DidFailWithError(URLConnection& connection, const std::string& description) {}
    virtual void DidSendBodyData(URLConnection& connection, int64_t written, int64_t expected) {}
    // Default: cancels.
    virtual void DidReceiveAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge);
    // PEM files whose certificates count as trust anchors in addition to the system's; read once
    // when the connection starts.
    virtual std::vector<std::string> ServerTrustAnchors() { return {}; }
};

class URLConnection
{
public:
    // Starts at once (the transfer runs from the next poll). The delegate is not owned and must
    // outlive the connection or Cancel it first.
    URLConnection(const URLRequest& request, URLConnectionDelegate* delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Stops now; no further delegate messages. Safe inside a delegate message.
    void Cancel();
    // Stops at the next poll and then reports DidFailWithError(description).
    void CancelAtNextPoll(const std::string& description);

    // Answers of a challenge. The credential goes out with a repeat of the same request to the
    // challenged URL, only when that URL's host is the host of the original request.
    void UseCredential(const std::string& user, const std::string& password);
    void CancelChallenge();

    const URLRequest& GetRequest() const { return m_Request; }
    bool IsRunning() const { return m_State == kRunning || m_State == kChallenged; }

    struct Impl;

private:
    enum State
    {
        kRunning,
        kChallenged,
        kEnded
    };
    friend struct Impl;
    friend void URLConnectionPoll();
    URLRequest m_Request;
    URLConnectionDelegate* m_Delegate;
    Impl* m_Impl;
    State m_State = kRunning;
};

// One pass of the multi handle: curl_multi_perform, curl_multi_info_read, then the delegate
// messages. Main thread. The host run loop calls it once per pass (a source added with the first
// connection); tests may call it directly.
void URLConnectionPoll();
// Number of connections still transferring (tests).
int GetRunningURLConnectionCount();
// Duration of the longest single poll since the last reset, in seconds (benchmarks).
double GetLongestURLConnectionPoll();
void ResetLongestURLConnectionPoll();

// Settings. Stall time: seconds without progress before a transfer fails (default 60). Body cap:
// bytes above which a body fails the transfer (default 1 GiB; never above 2^31 - 1, the largest
// length the download interface holds).
void SetURLConnectionStallSeconds(long seconds);
long GetURLConnectionStallSeconds();
void SetURLConnectionBodyCap(int64_t bytes);
int64_t GetURLConnectionBodyCap();

// The standard reason phrase of a status in lower case ("not found"); statuses without one get
// the phrase of their class ("client error", ...) or "unknown".
const char* LocalizedStringForStatusCode(int status);

// URL parts as the platform's URL object answers them; false when the text is no URL with a
// scheme. The rebuilt URL without user information keeps port, path, query and fragment.
struct URLParts
{
    std::string scheme, user, password, host, port, path, query, fragment;
    bool hasUser = false, hasPassword = false, hasPort = false, hasQuery = false, hasFragment = false;
};
bool ParseURL(const std::string& url, URLParts& parts);
std::string URLWithoutUserInfo(const URLParts& parts);

// A blocking transfer on the calling thread with the same rules as a connection (no challenge is
// answered: a 401 is returned as it is). False with the error text when the transfer failed.
bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<unsigned char>& data,
                            std::string& error);

// An operation queue with one thread of its own, running its operations in order.
class URLOperationQueue
{
public:
    URLOperationQueue();
    // Finishes the queued operations, then ends the thread.
    ~URLOperationQueue();
    URLOperationQueue(const URLOperationQueue&) = delete;
    URLOperationQueue& operator=(const URLOperationQueue&) = delete;
    void AddOperation(std::function<void()> operation);
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Idle;
    std::deque<std::function<void()>> m_Operations;
    bool m_Stop = false, m_Running = false;
    std::thread m_Thread;
};

// The platform category's asynchronous request: the queue's thread performs the transfer
// synchronously and then calls the handler there with the response, the data and the error text
// (empty on success). Nothing in the engine calls it; it is offered to platform code.
typedef std::function<void(const URLResponse& response, const std::vector<unsigned char>& data, const std::string& error)>
    URLCompletionHandler;
void CustomSendAsynchronousRequest(const URLRequest& request, URLOperationQueue& queue, URLCompletionHandler handler);
