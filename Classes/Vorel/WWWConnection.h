#pragma once

// The platform side of every download: a connection delegate that collects the response and the
// body of one URL connection (Platform/Network) and reports them to the download backend
// (iPhoneWWW), answers authentication challenges and can be told to stop; a request factory; and
// the flat interface the backend uses. The delegate class and the request provider are chosen by
// name each time a connection starts (WWWDelegateClassName, WWWRequestProviderClassName), so an
// application can register classes of its own. Main thread only.

#include "Platform/Network/URLConnection.h"

#include <memory>
#include <string>
#include <vector>

class iPhoneWWW;

// Class-name settings, read every time a connection starts.
extern const char* WWWDelegateClassName;        // default "VorelWWWConnectionDelegate"
extern const char* WWWRequestProviderClassName; // default "VorelWWWRequestDefaultProvider"

// The extra trust anchors of VorelWWWConnectionSelfSignedCertDelegate: PEM files whose
// certificates are trusted in addition to the system's roots. Empty by default.
void SetWWWSelfSignedCertAnchors(const std::vector<std::string>& pemFiles);
const std::vector<std::string>& GetWWWSelfSignedCertAnchors();

class VorelWWWConnectionDelegate : public URLConnectionDelegate
{
public:
    ~VorelWWWConnectionDelegate() override;

    // A delegate of the class WWWDelegateClassName names (an unknown name fails the assertion
    // "You MUST subclass VorelWWWConnectionDelegate"), initialised with the URL and the backend.
    static VorelWWWConnectionDelegate* NewDelegateWithCStringURL(const char* url, iPhoneWWW* udata);
    static VorelWWWConnectionDelegate* NewDelegateWithURL(const std::string& url, iPhoneWWW* udata);
    // A request from the provider WWWRequestProviderClassName names (an unknown name fails the
    // assertion "You MUST implement VorelWWWRequestProvider protocol").
    static URLRequest* NewRequestForHTTPMethod(const char* method, const std::string& url, const URLHeaderList& headers);

    void InitWithURL(const std::string& url, iPhoneWWW* udata);
    // Takes user and password out of the URL and answers the URL without them.
    std::string ExtractUserPassFromUrl(const std::string& url);
    // Stops a running transfer and drops the connection and the body.
    void Cleanup();

    void DidReceiveResponse(URLConnection& connection, const URLResponse& response) override;
    void DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length) override;
    // The body is the storage: the connection appends the received bytes to it directly.
    URLBodyStorage* BodyStorage() override { return &m_Data; }
    void DidReceiveStoredData(URLConnection& connection, size_t length) override;
    void DidFinishLoading(URLConnection& connection) override;
    void DidFailWithError(URLConnection& connection, const std::string& description) override;
    void DidSendBodyData(URLConnection& connection, int64_t written, int64_t expected) override;
    void DidReceiveAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge) override;

    // A subclass that handles challenges itself answers true and sets success when it did.
    virtual bool RespondsToHandleAuthenticationChallenge() const { return false; }
    virtual bool HandleAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge,
                                               bool& success)
    {
        return false;
    }

    const std::string& GetURL() const { return m_URL; }
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }
    URLConnection* GetConnection() const { return m_Connection.get(); }
    void SetConnection(std::unique_ptr<URLConnection> connection) { m_Connection = std::move(connection); }
    // The body received so far; null before the first bytes.
    const unsigned char* GetBytes() const { return m_HasData ? m_Data.bytes : nullptr; }
    size_t GetLength() const { return m_Data.size; }
    size_t GetCapacity() const { return m_Data.capacity; }
    iPhoneWWW* GetUData() const { return m_UData; }
    bool shouldAbort = false;

private:
    iPhoneWWW* m_UData = nullptr;
    std::unique_ptr<URLConnection> m_Connection;
    std::string m_URL;
    std::string m_User, m_Password;
    std::string m_ResponseHeader;
    bool m_HasResponseHeader = false;
    int m_Status = 200;
    uint32_t m_EstimatedLength = 0;
    int m_RetryCount = 0;
    // Grown by realloc below 1 MB, above that in its own mapping that grows by remapping; the
    // connection's storage for the body.
    struct Body : URLBodyStorage
    {
        unsigned char* bytes = nullptr;
        size_t size = 0, capacity = 0;
        void Reserve(size_t count);
        // Throws std::bad_alloc when the body cannot grow; the storage's Append answers false.
        void AppendBytes(const unsigned char* data, size_t count);
        bool Append(const unsigned char* data, size_t count) noexcept override;
        void Free();
    };
    Body m_Data;
    bool m_HasData = false;
};

// Accepts servers whose chains lead to the configured anchors as well as to the system's roots;
// the host name is verified in both cases.
class VorelWWWConnectionSelfSignedCertDelegate : public VorelWWWConnectionDelegate
{
public:
    std::vector<std::string> ServerTrustAnchors() override { return GetWWWSelfSignedCertAnchors(); }
};

// Registration by class name. A delegate factory answers a new instance of its class; a request
// provider answers a new, caller-owned request.
typedef VorelWWWConnectionDelegate* (*WWWConnectionDelegateFactory)();
typedef URLRequest* (*WWWRequestProvider)(const char* method, const std::string& url, const URLHeaderList& headers);
void RegisterWWWConnectionDelegateClass(const char* name, WWWConnectionDelegateFactory factory);
void RegisterWWWRequestProviderClass(const char* name, WWWRequestProvider provider);
// The default provider: that URL and method with all headers.
URLRequest* VorelWWWRequestDefaultProvider(const char* method, const std::string& url, const URLHeaderList& headers);

// Flat interface of the backend.
VorelWWWConnectionDelegate* WWWConnectionStartGet(iPhoneWWW* udata, const URLHeaderList& headers, const char* url);
VorelWWWConnectionDelegate* WWWConnectionStartPost(iPhoneWWW* udata, const URLHeaderList& headers, const char* url,
                                                   const void* body, int length);
void WWWConnectionDestroy(VorelWWWConnectionDelegate* delegate);
const unsigned char* WWWConnectionGetBytes(VorelWWWConnectionDelegate* delegate);
int WWWConnectionGetLength(VorelWWWConnectionDelegate* delegate);
const char* WWWConnectionGetURL(VorelWWWConnectionDelegate* delegate);
// Stops the transfer at the next poll; the backend then fails with "aborted".
void WWWConnectionAbort(VorelWWWConnectionDelegate* delegate);
