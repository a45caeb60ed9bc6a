#include "Platform/Network/URLConnection.h"

#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Utilities/StringUtility.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
const char* const kSystemCABundle = "/etc/ssl/certs/ca-certificates.crt";
const long kMaxRedirects = 16;
const size_t kFirstBodyReserve = 64 * 1024;
// Bytes one connection may read in one poll: a transfer with more waiting is paused until the
// next poll, so a poll's cost stays bounded however fast the servers send.
const size_t kMaxBytesPerPoll = 64 * 1024;

long gStallSeconds = 60;
int64_t gBodyCap = int64_t(1) << 30;
double gLongestPoll = 0.0;

CURLM* gMulti = nullptr;
std::vector<URLConnection*> gConnections; // every live connection, in start order
bool gSourceAdded = false;

bool IsLive(URLConnection* connection)
{
    return std::find(gConnections.begin(), gConnections.end(), connection) != gConnections.end();
}

CURLM* GetMulti()
{
    if (!gMulti)
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        gMulti = curl_multi_init();
    }
    if (!gSourceAdded)
    {
        gSourceAdded = true;
        HostRunLoop::AddSource(&URLConnectionPoll);
    }
    return gMulti;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && StrICmp(a.c_str(), b) == 0;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return text.size() >= n && EqualsNoCase(text.substr(0, n), prefix);
}

bool HeaderTextIsSafe(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Host and port of a URL, lower-cased host, for the same-host rule of credentials.
std::string HostKey(const std::string& url)
{
    URLParts parts;
    if (!ParseURL(url, parts))
        return std::string();
    const std::string host = ToLowerAscii(parts.host);
    const std::string scheme = ToLowerAscii(parts.scheme);
    std::string port = parts.hasPort ? parts.port : (scheme == "https" ? "443" : "80");
    return scheme + "://" + host + ":" + port;
}

// The options every transfer gets: protocols, redirects, stall time, verification, headers, body.
void ApplyCommonOptions(CURL* easy, const URLRequest& request, curl_slist*& headerList, char* errorText)
{
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, gStallSeconds);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, gStallSeconds);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);

    for (const auto& h : request.headers)
    {
        if (h.first.empty() || !HeaderTextIsSafe(h.first) || !HeaderTextIsSafe(h.second) ||
            h.first.find(':') != std::string::npos)
        {
            std::fprintf(stderr, "URLConnection: header '%s' refused (control characters)\n", h.first.c_str());
            continue;
        }
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        std::string line = h.second.empty() ? h.first + ";" : h.first + ": " + h.second;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    if (request.hasBody)
    {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
    else
    {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

}

// The text of a failed transfer. libcurl ends a response whose header line passes its limit with
// "Out of memory"; while the headers are still being read, that is what the failure means.
std::string TransferErrorText(CURLcode result, const char* errorText, bool readingHeaders)
{
    if (result == CURLE_OUT_OF_MEMORY && readingHeaders)
        return "A response header line is longer than the limit of " + std::to_string(CURL_MAX_HTTP_HEADER) + " bytes";
    return errorText[0] ? errorText : curl_easy_strerror(result);
}
}

struct URLConnection::Impl
{
    URLConnection* owner = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};
    std::string caBlob;

    // The response being read.
    URLHeaderList headers;
    std::string authOffer; // "Basic" or "Digest" of the current 401, else empty
    bool responseQueued = false;
    bool responseDelivered = false;
    URLResponse response;

    // Challenges.
    bool challengeAt401 = false;
    int challengeCount = 0;
    std::string challengedURL;
    std::string challengeMethod;
    int challengeAnswer = 0; // 0 none, 1 credential, 2 cancel
    std::string answerUser, answerPassword;
    bool digestRoundPending = false;

    std::vector<unsigned char> pending; // bytes read since the last delivery (without storage)
    URLBodyStorage* storage = nullptr;  // the delegate's, when it gave one
    size_t stored = 0;                  // bytes appended to the storage since the last delivery
    int64_t bodyBytes = 0;
    bool capExceeded = false;
    bool storageFull = false;

    bool uploadChanged = false;
    int64_t uploadWritten = 0, uploadExpected = 0;

    bool done = false;
    CURLcode result = CURLE_OK;
    bool abortRequested = false;
    std::string abortText;
    bool inMulti = false;
    bool paused = false;

    bool IsHTTP() const
    {
        const std::string& url = owner->m_Request.url;
        return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
    }

    void QueueResponse(bool http)
    {
        if (responseQueued)
            return;
        responseQueued = true;
        response = URLResponse();
        response.isHTTP = http;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        response.statusCode = http ? int(std::min<long>(code, 0x7fffffff)) : 0;
        if (http)
            response.headers = headers;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.expectedContentLength = length;
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        response.url = effective ? effective : owner->m_Request.url;
    }

    // The end of one response's headers: decides whether it is the final one.
    bool EndOfHeaders()
    {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200)
            return true; // interim answer; the real one follows
        bool hasLocation = false;
        for (const auto& h : headers)
            hasLocation = hasLocation || EqualsNoCase(h.first, "Location");
        if (hasLocation && (code == 301 || code == 302 || code == 303 || code == 307 || code == 308))
            return true; // libcurl follows it
        if (code == 401 && !authOffer.empty())
        {
            if (digestRoundPending)
            {
                digestRoundPending = false; // libcurl answers this one with the Digest credential
                return true;
            }
            char* effective = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
            challengedURL = effective ? effective : owner->m_Request.url;
            challengeMethod = authOffer;
            challengeAt401 = true;
            return false; // stops the transfer: the delegate answers first
        }
        QueueResponse(true);
        return true;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        Impl& impl = *static_cast<Impl*>(self);
        size_t length = size * count;
        std::string line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!impl.IsHTTP())
            return length;
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            impl.headers.clear();
            impl.authOffer.clear();
            return length;
        }
        if (line.empty())
            return impl.EndOfHeaders() ? length : 0;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            return length;
        std::string name = line.substr(0, colon);
        size_t start = line.find_first_not_of(" \t", colon + 1);
        std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (EqualsNoCase(name, "WWW-Authenticate"))
        {
            if (StartsWithNoCase(value, "Digest"))
                impl.authOffer = "Digest";
            else if (StartsWithNoCase(value, "Basic") && impl.authOffer.empty())
                impl.authOffer = "Basic";
        }
        impl.headers.emplace_back(std::move(name), std::move(value));
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        Impl& impl = *static_cast<Impl*>(self);
        size_t length = size * count;
        if (!impl.responseQueued)
        {
            if (impl.IsHTTP())
                return length; // the body of an answer that is not the final one
            impl.QueueResponse(false);
        }
        if (impl.pending.size() + impl.stored >= kMaxBytesPerPoll)
        {
            impl.paused = true;
            return CURL_WRITEFUNC_PAUSE; // libcurl keeps the bytes and hands them over again
        }
        if (impl.bodyBytes + int64_t(length) > std::min<int64_t>(gBodyCap, 0x7fffffff))
        {
            impl.capExceeded = true;
            return 0;
        }
        if (impl.storage)
        {
            if (!impl.storage->Append(reinterpret_cast<const unsigned char*>(data), length))
            {
                impl.storageFull = true;
                return 0;
            }
            impl.stored += length;
            impl.bodyBytes += int64_t(length);
            return length;
        }
        if (impl.pending.capacity() == 0)
            impl.pending.reserve(kFirstBodyReserve);
        impl.pending.insert(impl.pending.end(), data, data + length);
        impl.bodyBytes += int64_t(length);
        return length;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
    {
        Impl& impl = *static_cast<Impl*>(self);
        if (impl.owner->m_Request.hasBody && (ulnow != impl.uploadWritten || ultotal != impl.uploadExpected))
        {
            impl.uploadWritten = ulnow;
            impl.uploadExpected = ultotal;
            impl.uploadChanged = ulnow > 0;
        }
        return 0;
    }

    void Configure()
    {
        const URLRequest& request = owner->m_Request;
        easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        ApplyCommonOptions(easy, request, headerList, errorText);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        storage = owner->m_Delegate ? owner->m_Delegate->BodyStorage() : nullptr;
        std::vector<std::string> anchors = owner->m_Delegate ? owner->m_Delegate->ServerTrustAnchors() : std::vector<std::string>();
        if (!anchors.empty())
        {
            const char* systemBundle = nullptr;
            curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemBundle);
            caBlob = ReadWholeFile(systemBundle ? systemBundle : kSystemCABundle);
            for (const std::string& path : anchors)
                caBlob += "\n" + ReadWholeFile(path) + "\n";
            curl_blob blob;
            blob.data = &caBlob[0];
            blob.len = caBlob.size();
            blob.flags = CURL_BLOB_NOCOPY;
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
    }

    void Add()
    {
        curl_multi_add_handle(GetMulti(), easy);
        inMulti = true;
    }

    void Remove()
    {
        paused = false;
        if (inMulti)
        {
            curl_multi_remove_handle(gMulti, easy);
            inMulti = false;
        }
    }

    void Restart()
    {
        Remove();
        headers.clear();
        authOffer.clear();
        responseQueued = false;
        challengeAt401 = false;
        done = false;
        result = CURLE_OK;
        errorText[0] = 0;
        curl_easy_setopt(easy, CURLOPT_URL, owner->m_Request.url.c_str());
        Add();
    }

    ~Impl()
    {
        Remove();
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

void URLConnectionDelegate::DidReceiveAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge&)
{
    connection.CancelChallenge();
}

URLConnection::URLConnection(const URLRequest& request, URLConnectionDelegate* delegate)
    : m_Request(request), m_Delegate(delegate), m_Impl(new Impl)
{
    m_Impl->owner = this;
    m_Impl->Configure();
    gConnections.push_back(this);
    m_Impl->Add();
}

URLConnection::~URLConnection()
{
    gConnections.erase(std::remove(gConnections.begin(), gConnections.end(), this), gConnections.end());
    delete m_Impl;
}

void URLConnection::Cancel()
{
    m_State = kEnded;
    m_Impl->Remove();
}

void URLConnection::CancelAtNextPoll(const std::string& description)
{
    if (m_State == kEnded)
        return;
    m_Impl->abortRequested = true;
    m_Impl->abortText = description;
}

void URLConnection::UseCredential(const std::string& user, const std::string& password)
{
    m_Impl->challengeAnswer = 1;
    m_Impl->answerUser = user;
    m_Impl->answerPassword = password;
}

void URLConnection::CancelChallenge()
{
    m_Impl->challengeAnswer = 2;
}

namespace
{
// Sends the connection's due messages; answers false once the connection is gone or ended.
bool Deliver(URLConnection* connection, URLConnection::Impl& impl, URLConnectionDelegate* delegate)
{
    auto alive = [&]() { return IsLive(connection) && connection->IsRunning(); };
    if (impl.abortRequested)
    {
        std::string text = impl.abortText;
        connection->Cancel();
        if (delegate)
            delegate->DidFailWithError(*connection, text);
        return false;
    }
    if (impl.uploadChanged)
    {
        impl.uploadChanged = false;
        if (delegate)
            delegate->DidSendBodyData(*connection, impl.uploadWritten, impl.uploadExpected);
        if (!alive())
            return false;
    }
    if (impl.done && impl.challengeAt401)
    {
        impl.Remove();
        URLAuthenticationChallenge challenge;
        challenge.authenticationMethod = impl.challengeMethod == "Digest" ? "NSURLAuthenticationMethodHTTPDigest"
                                                                           : "NSURLAuthenticationMethodHTTPBasic";
        challenge.url = impl.challengedURL;
        URLParts parts;
        if (ParseURL(impl.challengedURL, parts))
            challenge.host = parts.host;
        challenge.previousFailureCount = impl.challengeCount++;
        impl.challengeAnswer = 0;
        if (delegate)
            delegate->DidReceiveAuthenticationChallenge(*connection, challenge);
        if (!IsLive(connection) || !connection->IsRunning())
            return false;
        bool sameHost = HostKey(impl.challengedURL) == HostKey(connection->GetRequest().url);
        if (impl.challengeAnswer == 1 && sameHost)
        {
            curl_easy_setopt(impl.easy, CURLOPT_USERNAME, impl.answerUser.c_str());
            curl_easy_setopt(impl.easy, CURLOPT_PASSWORD, impl.answerPassword.c_str());
            bool digest = impl.challengeMethod == "Digest";
            curl_easy_setopt(impl.easy, CURLOPT_HTTPAUTH, digest ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
            impl.digestRoundPending = digest;
            impl.Restart();
            return true;
        }
        std::string text = "The authentication challenge (HTTP " + impl.challengeMethod + ") from " + challenge.host +
                           " was cancelled";
        connection->Cancel();
        if (delegate)
            delegate->DidFailWithError(*connection, text);
        return false;
    }
    if (impl.done && impl.result == CURLE_OK && !impl.responseQueued)
        impl.QueueResponse(impl.IsHTTP()); // an empty body
    if (impl.responseQueued && !impl.responseDelivered)
    {
        impl.responseDelivered = true;
        if (delegate)
            delegate->DidReceiveResponse(*connection, impl.response);
        if (!alive())
            return false;
    }
    if (impl.stored > 0)
    {
        size_t length = impl.stored;
        impl.stored = 0;
        if (delegate)
            delegate->DidReceiveStoredData(*connection, length);
        if (!alive())
            return false;
    }
    if (!impl.pending.empty())
    {
        std::vector<unsigned char> bytes;
        bytes.swap(impl.pending);
        if (delegate)
            delegate->DidReceiveData(*connection, bytes.data(), bytes.size());
        if (!alive())
            return false;
        if (impl.pending.empty())
        {
            bytes.clear();
            impl.pending.swap(bytes); // keeps the buffer for the next bytes
        }
    }
    if (impl.done)
    {
        connection->Cancel();
        if (impl.result == CURLE_OK)
        {
            if (delegate)
                delegate->DidFinishLoading(*connection);
        }
        else
        {
            std::string text;
            if (impl.capExceeded)
                text = "The response body is larger than the limit of " + std::to_string(std::min<int64_t>(gBodyCap, 0x7fffffff)) + " bytes";
            else if (impl.storageFull)
                text = "Out of memory for the response body after " + std::to_string(impl.bodyBytes) + " bytes";
            else
                text = TransferErrorText(impl.result, impl.errorText, !impl.responseQueued);
            if (delegate)
                delegate->DidFailWithError(*connection, text);
        }
        return false;
    }
    return true;
}
}

void URLConnectionPoll()
{
    if (!gMulti)
        return;
    auto start = std::chrono::steady_clock::now();
    for (URLConnection* connection : std::vector<URLConnection*>(gConnections))
    {
        URLConnection::Impl& impl = *connection->m_Impl;
        if (impl.paused && impl.inMulti)
        {
            impl.paused = false;
            curl_easy_pause(impl.easy, CURLPAUSE_CONT);
        }
    }
    int running = 0;
    curl_multi_perform(gMulti, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(gMulti, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        URLConnection::Impl* impl = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &impl);
        if (impl)
        {
            impl->done = true;
            impl->result = message->data.result;
        }
    }
    std::vector<URLConnection*> snapshot = gConnections;
    for (URLConnection* connection : snapshot)
    {
        if (IsLive(connection) && connection->IsRunning())
            Deliver(connection, *connection->m_Impl, connection->m_Delegate);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gLongestPoll = std::max(gLongestPoll, seconds);
}

int GetRunningURLConnectionCount()
{
    int count = 0;
    for (URLConnection* connection : gConnections)
        count += connection->IsRunning() ? 1 : 0;
    return count;
}

double GetLongestURLConnectionPoll() { return gLongestPoll; }
void ResetLongestURLConnectionPoll() { gLongestPoll = 0.0; }
void SetURLConnectionStallSeconds(long seconds) { gStallSeconds = seconds > 0 ? seconds : 1; }
long GetURLConnectionStallSeconds() { return gStallSeconds; }
void SetURLConnectionBodyCap(int64_t bytes) { gBodyCap = std::max<int64_t>(0, std::min<int64_t>(bytes, 0x7fffffff)); }
int64_t GetURLConnectionBodyCap() { return gBodyCap; }

const char* LocalizedStringForStatusCode(int status)
{
    switch (status)
    {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "use proxy";
    case 307: return "temporary redirect";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "not acceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timeout";
    case 409: return "conflict";
    case 410: return "gone";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request entity too large";
    case 414: return "request-uri too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "not implemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timeout";
    case 505: return "http version not supported";
    default: break;
    }
    if (status >= 100 && status < 200) return "informational";
    if (status >= 200 && status < 300) return "success";
    if (status >= 300 && status < 400) return "redirected";
    if (status >= 400 && status < 500) return "client error";
    if (status >= 500 && status < 600) return "server error";
    return "unknown";
}

bool ParseURL(const std::string& url, URLParts& parts)
{
    parts = URLParts();
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return false;
    parts.scheme = url.substr(0, schemeEnd);
    size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        parts.hasUser = true;
        size_t colon = userInfo.find(':');
        parts.user = userInfo.substr(0, colon);
        if (colon != std::string::npos)
        {
            parts.hasPassword = true;
            parts.password = userInfo.substr(colon + 1);
        }
    }
    size_t portColon = authority.rfind(':');
    if (portColon != std::string::npos && authority.find(']', portColon) == std::string::npos)
    {
        parts.hasPort = true;
        parts.port = authority.substr(portColon + 1);
        authority = authority.substr(0, portColon);
    }
    parts.host = authority;
    std::string rest = url.substr(authorityEnd);
    size_t hash = rest.find('#');
    if (hash != std::string::npos)
    {
        parts.hasFragment = true;
        parts.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string::npos)
    {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    parts.path = rest;
    return true;
}

std::string URLWithoutUserInfo(const URLParts& parts)
{
    std::string url = parts.scheme + "://" + parts.host;
    if (parts.hasPort)
        url += ":" + parts.port;
    url += parts.path;
    if (parts.hasQuery)
        url += "?" + parts.query;
    if (parts.hasFragment)
        url += "#" + parts.fragment;
    return url;
}

namespace
{
struct SynchronousTransfer
{
    URLResponse* response;
    std::vector<unsigned char>* data;
    bool overCap = false;
    bool bodyStarted = false;

    static size_t OnHeader(char* bytes, size_t size, size_t count, void* self)
    {
        SynchronousTransfer& t = *static_cast<SynchronousTransfer*>(self);
        std::string line(bytes, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0)
            t.response->headers.clear();
        size_t colon = line.find(':');
        if (!line.empty() && colon != std::string::npos && line.compare(0, 5, "HTTP/") != 0)
        {
            size_t start = line.find_first_not_of(" \t", colon + 1);
            t.response->headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : line.substr(start));
        }
        return size * count;
    }

    static size_t OnBody(char* bytes, size_t size, size_t count, void* self)
    {
        SynchronousTransfer& t = *static_cast<SynchronousTransfer*>(self);
        t.bodyStarted = true;
        size_t length = size * count;
        if (int64_t(t.data->size() + length) > std::min<int64_t>(gBodyCap, 0x7fffffff))
        {
            t.overCap = true;
            return 0;
        }
        t.data->insert(t.data->end(), bytes, bytes + length);
        return length;
    }
};
}

bool SendSynchronousRequest(const URLRequest& request, URLResponse& response, std::vector<unsigned char>& data,
                            std::string& error)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    response = URLResponse();
    data.clear();
    error.clear();
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};
    ApplyCommonOptions(easy, request, headers, errorText);
    SynchronousTransfer transfer{&response, &data};
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &SynchronousTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SynchronousTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    CURLcode result = curl_easy_perform(easy);
    bool http = StartsWithNoCase(request.url, "http://") || StartsWithNoCase(request.url, "https://");
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.isHTTP = http;
    response.statusCode = http ? int(code) : 0;
    response.expectedContentLength = length;
    response.url = effective ? effective : request.url;
    if (!http)
        response.headers.clear();
    if (result != CURLE_OK)
        error = transfer.overCap ? "The response body is larger than the limit of " +
                                       std::to_string(std::min<int64_t>(gBodyCap, 0x7fffffff)) + " bytes"
                                 : TransferErrorText(result, errorText, !transfer.bodyStarted);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return result == CURLE_OK;
}

URLOperationQueue::URLOperationQueue() : m_Thread([this] { Run(); }) {}

URLOperationQueue::~URLOperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void URLOperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_all();
}

void URLOperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Operations.empty() && !m_Running; });
}

void URLOperationQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stop || !m_Operations.empty(); });
        if (m_Operations.empty())
            return; // stopping with nothing left
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        m_Running = true;
        lock.unlock();
        operation();
        lock.lock();
        m_Running = false;
        m_Idle.notify_all();
    }
}

void CustomSendAsynchronousRequest(const URLRequest& request, URLOperationQueue& queue, URLCompletionHandler handler)
{
    queue.AddOperation([request, handler] {
        URLResponse response;
        std::vector<unsigned char> data;
        std::string error;
        SendSynchronousRequest(request, response, data, error);
        handler(response, data, error);
    });
}
