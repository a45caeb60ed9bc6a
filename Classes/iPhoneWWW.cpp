#include "Classes/iPhoneWWW.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/UI/WebViewController.h"
#include "Classes/Vorel/WWWConnection.h"
#include "Runtime/AssetBundles/WebStream.h"

#include <cstdio>

WWW* CreatePlatformWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers,
                       bool storeInCache, int cacheVersion, uint32_t crc)
{
    return new iPhoneWWW(url, postData, postLength, headers, storeInCache, cacheVersion, crc);
}

iPhoneWWW::iPhoneWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers,
                     bool storeInCache, int cacheVersion, uint32_t crc)
    : WWW(storeInCache, cacheVersion, crc)
{
    m_StartTime = GetTimeSinceStartup();
    URLHeaderList dictionary = StringMapToNSDictionary(headers);
    if (postData && postLength > 0)
        m_Connection = WWWConnectionStartPost(this, dictionary, url, postData, postLength);
    else
        m_Connection = WWWConnectionStartGet(this, dictionary, url);
}

iPhoneWWW::~iPhoneWWW() { WWWConnectionDestroy(m_Connection); }

const unsigned char* iPhoneWWW::GetData() { return WWWConnectionGetBytes(m_Connection); }
const unsigned char* iPhoneWWW::GetPartialData() { return WWWConnectionGetBytes(m_Connection); }
int iPhoneWWW::GetSize() { return WWWConnectionGetLength(m_Connection); }
int iPhoneWWW::GetPartialSize() { return WWWConnectionGetLength(m_Connection); }
double iPhoneWWW::GetETA() { return m_Done ? 0.0 : m_TimeLeft; }

void iPhoneWWW::Cancel()
{
    if (!m_Done)
        WWWConnectionAbort(m_Connection);
}

float iPhoneWWW::GetProgress()
{
    if (m_Done)
        return 1.0f;
    if (m_ExpectedLength == 0)
        return 0.0f;
    return float(GetPartialSize()) / float(m_ExpectedLength);
}

float iPhoneWWW::GetUploadProgress() { return m_ResponseReceived ? 1.0f : float(m_UploadProgress); }

// The transfer's error first; without one, the base answers the web stream's error with the URL,
// so a failed stream never reads as a success.
const char* iPhoneWWW::GetError() { return m_TransferError.empty() ? WWW::GetError() : m_TransferError.c_str(); }

const char* iPhoneWWW::GetUrl() { return WWWConnectionGetURL(m_Connection); }

std::string iPhoneWWW::GetResponseHeaders() { return m_ResponseHeaders; }

void iPhoneWWW::BlockUntilDone()
{
    if (WebStream* stream = GetWebStream())
        stream->WaitForWorkerAndUpdate();
}

int iPhoneWWW::GetExpectedLength() { return m_ExpectedLength != 0 ? m_ExpectedLength : GetWebStreamFileSize(); }

void iPhoneWWW::OnResponse(int expectedLength, const std::string* headerText)
{
    m_ResponseReceived = true;
    m_ExpectedLength = expectedLength;
    if (headerText)
        m_ResponseHeaders = *headerText;
}

void iPhoneWWW::OnHTTPError(int status, const char* reason)
{
    m_Done = true;
    // Formatted at its full length: a status of any size fits.
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "%d: ", status);
    m_TransferError = std::string(prefix) + (reason ? reason : "");
}

void iPhoneWWW::OnReceivedData(int received, int expectedLength)
{
    m_TimeLeft = EstimateDownloadTimeLeft(received, expectedLength, m_StartTime);
    FeedWebStream(false);
}

void iPhoneWWW::OnFinished()
{
    m_Done = true;
    FeedWebStream(true);
}

void iPhoneWWW::OnFailure(const std::string& text)
{
    m_Done = true;
    m_TransferError = text;
    FeedWebStream(true);
}

void iPhoneWWW::OnUploadProgress(uint64_t written, uint64_t expected)
{
    m_UploadProgress = expected > 0 ? double(float(written) / float(expected)) : 0.0;
}
