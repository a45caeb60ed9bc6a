#include "Classes/Vorel/WWWConnection.h"

#include "Classes/iPhoneWWW.h"
#include "Platform/UIKit/UIKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <strings.h>
#include <sys/mman.h>

const char* WWWDelegateClassName = "VorelWWWConnectionDelegate";
const char* WWWRequestProviderClassName = "VorelWWWRequestDefaultProvider";

namespace
{
const char* const kSourceName = "Classes/Vorel/WWWConnection";

std::vector<std::string>& Anchors()
{
    static std::vector<std::string> anchors;
    return anchors;
}

VorelWWWConnectionDelegate* NewBaseDelegate() { return new VorelWWWConnectionDelegate; }
VorelWWWConnectionDelegate* NewSelfSignedDelegate() { return new VorelWWWConnectionSelfSignedCertDelegate; }

std::map<std::string, WWWConnectionDelegateFactory>& DelegateClasses()
{
    static std::map<std::string, WWWConnectionDelegateFactory> classes = {
        {"VorelWWWConnectionDelegate", &NewBaseDelegate},
        {"VorelWWWConnectionSelfSignedCertDelegate", &NewSelfSignedDelegate}};
    return classes;
}

std::map<std::string, WWWRequestProvider>& ProviderClasses()
{
    static std::map<std::string, WWWRequestProvider> classes = {
        {"VorelWWWRequestDefaultProvider", &VorelWWWRequestDefaultProvider}};
    return classes;
}

std::string HostOf(const std::string& url)
{
    URLParts parts;
    if (!ParseURL(url, parts))
        return std::string();
    std::string host = parts.host;
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

VorelWWWConnectionDelegate* StartConnection(iPhoneWWW* udata, const URLHeaderList& headers, const char* url,
                                            const char* method, const void* body, int length)
{
    VorelWWWConnectionDelegate* delegate = VorelWWWConnectionDelegate::NewDelegateWithCStringURL(url, udata);
    std::unique_ptr<URLRequest> request(VorelWWWConnectionDelegate::NewRequestForHTTPMethod(method, delegate->GetURL(), headers));
    if (body)
    {
        // The true length, in place of any value the headers carried.
        URLHeaderList& list = request->headers;
        for (size_t i = 0; i < list.size();)
        {
            if (strcasecmp(list[i].first.c_str(), "Content-Length") == 0)
                list.erase(list.begin() + std::ptrdiff_t(i));
            else
                ++i;
        }
        list.emplace_back("Content-Length", std::to_string(length));
        const unsigned char* bytes = static_cast<const unsigned char*>(body);
        request->body.assign(bytes, bytes + length);
        request->hasBody = true;
    }
    delegate->SetConnection(std::unique_ptr<URLConnection>(new URLConnection(*request, delegate)));
    return delegate;
}
}

void SetWWWSelfSignedCertAnchors(const std::vector<std::string>& pemFiles) { Anchors() = pemFiles; }
const std::vector<std::string>& GetWWWSelfSignedCertAnchors() { return Anchors(); }

void RegisterWWWConnectionDelegateClass(const char* name, WWWConnectionDelegateFactory factory)
{
    DelegateClasses()[name] = factory;
}

void RegisterWWWRequestProviderClass(const char* name, WWWRequestProvider provider) { ProviderClasses()[name] = provider; }

URLRequest* VorelWWWRequestDefaultProvider(const char* method, const std::string& url, const URLHeaderList& headers)
{
    URLRequest* request = new URLRequest;
    request->method = method;
    request->url = url;
    request->headers = headers;
    return request;
}

VorelWWWConnectionDelegate::~VorelWWWConnectionDelegate() { Cleanup(); }

namespace
{
// Bodies from 1 MB up live in their own mapping: growing it remaps pages instead of copying the
// body (the heap's realloc copies blocks below its mapping threshold), and huge pages cut the
// faults of first touch.
const size_t kMappedBodyMinimum = 1u << 20;

size_t RoundToPages(size_t bytes)
{
    const size_t page = 2u << 20;
    return (bytes + page - 1) / page * page;
}
}

void VorelWWWConnectionDelegate::Body::Reserve(size_t count)
{
    if (count <= capacity)
        return;
    if (count < kMappedBodyMinimum)
    {
        void* grown = std::realloc(bytes, count);
        if (!grown)
            throw std::bad_alloc();
        bytes = static_cast<unsigned char*>(grown);
        capacity = count;
        return;
    }
    size_t mapped = RoundToPages(count);
    void* region;
    if (capacity >= kMappedBodyMinimum)
    {
        region = mremap(bytes, capacity, mapped, MREMAP_MAYMOVE);
    }
    else
    {
        region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region != MAP_FAILED)
        {
            if (size)
                std::memcpy(region, bytes, size);
            std::free(bytes);
        }
    }
    if (region == MAP_FAILED)
        throw std::bad_alloc();
    madvise(region, mapped, MADV_HUGEPAGE);
    bytes = static_cast<unsigned char*>(region);
    capacity = mapped;
}

bool VorelWWWConnectionDelegate::Body::Append(const unsigned char* data, size_t count) noexcept
{
    try
    {
        AppendBytes(data, count);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void VorelWWWConnectionDelegate::Body::AppendBytes(const unsigned char* data, size_t count)
{
    if (size + count > capacity)
        Reserve(std::max(capacity * 2, size + count));
    std::memcpy(bytes + size, data, count);
    size += count;
}

void VorelWWWConnectionDelegate::Body::Free()
{
    if (capacity >= kMappedBodyMinimum)
        munmap(bytes, capacity);
    else
        std::free(bytes);
    bytes = nullptr;
    size = capacity = 0;
}

VorelWWWConnectionDelegate* VorelWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url, iPhoneWWW* udata)
{
    return NewDelegateWithURL(url ? url : "", udata);
}

VorelWWWConnectionDelegate* VorelWWWConnectionDelegate::NewDelegateWithURL(const std::string& url, iPhoneWWW* udata)
{
    auto found = DelegateClasses().find(WWWDelegateClassName ? WWWDelegateClassName : "");
    WWWConnectionDelegateFactory factory = &NewBaseDelegate;
    if (found == DelegateClasses().end())
        UIHandleAssertionFailure(kSourceName, __LINE__, "You MUST subclass VorelWWWConnectionDelegate");
    else
        factory = found->second;
    VorelWWWConnectionDelegate* delegate = factory();
    delegate->InitWithURL(url, udata);
    return delegate;
}

URLRequest* VorelWWWConnectionDelegate::NewRequestForHTTPMethod(const char* method, const std::string& url,
                                                             const URLHeaderList& headers)
{
    auto found = ProviderClasses().find(WWWRequestProviderClassName ? WWWRequestProviderClassName : "");
    WWWRequestProvider provider = &VorelWWWRequestDefaultProvider;
    if (found == ProviderClasses().end())
        UIHandleAssertionFailure(kSourceName, __LINE__, "You MUST implement VorelWWWRequestProvider protocol");
    else
        provider = found->second;
    return provider(method, url, headers);
}

void VorelWWWConnectionDelegate::InitWithURL(const std::string& url, iPhoneWWW* udata)
{
    m_RetryCount = 0;
    URLParts parts;
    m_URL = ParseURL(url, parts) && parts.hasUser ? ExtractUserPassFromUrl(url) : url;
    m_UData = udata;
}

std::string VorelWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& url)
{
    URLParts parts;
    if (!ParseURL(url, parts))
        return url;
    m_User = parts.user;
    m_Password = parts.password;
    return URLWithoutUserInfo(parts);
}

void VorelWWWConnectionDelegate::Cleanup()
{
    if (m_Connection)
        m_Connection->Cancel();
    m_Connection.reset();
    m_Data.Free();
    m_HasData = false;
}

void VorelWWWConnectionDelegate::DidReceiveResponse(URLConnection& connection, const URLResponse& response)
{
    m_Status = 200;
    if (response.isHTTP)
    {
        m_ResponseHeader.clear();
        m_ResponseHeader.reserve(1024);
        for (const auto& header : response.headers)
            m_ResponseHeader += header.first + ": " + header.second + "\n";
        m_HasResponseHeader = true;
        m_Status = response.statusCode;
    }
    // Lengths the download interface's 32-bit signed counts cannot hold count as unknown.
    int64_t length = response.expectedContentLength;
    m_EstimatedLength = length > 0 && length <= 0x7fffffff ? uint32_t(length) : 0;
    if (response.isHTTP && (m_Status < 200 || m_Status > 299))
    {
        m_UData->OnHTTPError(m_Status, LocalizedStringForStatusCode(m_Status));
        connection.Cancel();
    }
    m_UData->OnResponse(int(m_EstimatedLength), m_HasResponseHeader ? &m_ResponseHeader : nullptr);
}

void VorelWWWConnectionDelegate::DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length)
{
    if (!m_HasData)
    {
        // Never more than 64 KB ahead of the bytes: the announced length may be hostile.
        m_Data.Reserve(m_EstimatedLength > 0 ? std::min<uint32_t>(m_EstimatedLength, 64 * 1024) : 1024);
        m_HasData = true;
    }
    m_Data.AppendBytes(bytes, length);
    m_UData->OnReceivedData(int(m_Data.size), int(m_EstimatedLength));
    if (shouldAbort)
        connection.Cancel();
}

void VorelWWWConnectionDelegate::DidReceiveStoredData(URLConnection& connection, size_t)
{
    m_HasData = true;
    m_UData->OnReceivedData(int(m_Data.size), int(m_EstimatedLength));
    if (shouldAbort)
        connection.Cancel();
}

void VorelWWWConnectionDelegate::DidFinishLoading(URLConnection&) { m_UData->OnFinished(); }

void VorelWWWConnectionDelegate::DidFailWithError(URLConnection&, const std::string& description)
{
    m_UData->OnFailure(description);
}

void VorelWWWConnectionDelegate::DidSendBodyData(URLConnection&, int64_t written, int64_t expected)
{
    m_UData->OnUploadProgress(uint64_t(written), uint64_t(expected));
}

void VorelWWWConnectionDelegate::DidReceiveAuthenticationChallenge(URLConnection& connection,
                                                                  URLAuthenticationChallenge& challenge)
{
    if (RespondsToHandleAuthenticationChallenge())
    {
        bool success = false;
        HandleAuthenticationChallenge(connection, challenge, success);
        if (success)
            return;
    }
    int previous = m_RetryCount++;
    // The URL's credential answers only the host the URL names, never a redirect target elsewhere.
    bool sameHost = HostOf(challenge.url) == HostOf(m_URL);
    if (previous == 0 && sameHost && !m_User.empty() && !m_Password.empty())
    {
        connection.UseCredential(m_User, m_Password);
        return;
    }
    connection.CancelChallenge();
}

VorelWWWConnectionDelegate* WWWConnectionStartGet(iPhoneWWW* udata, const URLHeaderList& headers, const char* url)
{
    return StartConnection(udata, headers, url, "GET", nullptr, 0);
}

VorelWWWConnectionDelegate* WWWConnectionStartPost(iPhoneWWW* udata, const URLHeaderList& headers, const char* url,
                                                   const void* body, int length)
{
    return StartConnection(udata, headers, url, "POST", body, length);
}

void WWWConnectionDestroy(VorelWWWConnectionDelegate* delegate)
{
    if (!delegate)
        return;
    delegate->Cleanup();
    delete delegate;
}

const unsigned char* WWWConnectionGetBytes(VorelWWWConnectionDelegate* delegate) { return delegate->GetBytes(); }

int WWWConnectionGetLength(VorelWWWConnectionDelegate* delegate) { return int(delegate->GetLength()); }

const char* WWWConnectionGetURL(VorelWWWConnectionDelegate* delegate) { return delegate->GetURL().c_str(); }

void WWWConnectionAbort(VorelWWWConnectionDelegate* delegate)
{
    delegate->shouldAbort = true;
    if (delegate->GetConnection())
        delegate->GetConnection()->CancelAtNextPoll("aborted");
}
