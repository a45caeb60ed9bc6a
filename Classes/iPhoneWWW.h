#pragma once

// The platform's download backend: starts a URL connection through the flat connection interface,
// receives the delegate's reports, keeps progress, time estimate, headers and error, and feeds the
// web stream of its base class as bytes arrive. The body stays in the delegate's buffer and is read
// in place. Main thread only.

#include "Runtime/AssetBundles/WWW.h"

class VorelWWWConnectionDelegate;

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool storeInCache,
              int cacheVersion, uint32_t crc);

    const unsigned char* GetData() override;
    const unsigned char* GetPartialData() override;
    int GetSize() override;
    int GetPartialSize() override;
    double GetETA() override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override;
    std::string GetResponseHeaders() override;
    bool IsReadyForAccess() override { return m_Done; }
    void BlockUntilDone() override;
    int GetType() override { return kWWWTypePlain; }
    bool IsDownloadingDone() override { return m_Done; }
    virtual void FeedWebStream(bool transferComplete) { DecodeWebStreamData(transferComplete); }
    virtual int GetExpectedLength();
    VorelWWWConnectionDelegate* GetConnection() const { return m_Connection; }

    // Reports of the connection delegate.
    void OnResponse(int expectedLength, const std::string* headerText);
    void OnHTTPError(int status, const char* reason);
    void OnReceivedData(int received, int expectedLength);
    void OnFinished();
    void OnFailure(const std::string& text);
    void OnUploadProgress(uint64_t written, uint64_t expected);

protected:
    ~iPhoneWWW() override;

private:
    VorelWWWConnectionDelegate* m_Connection = nullptr;
    std::string m_ResponseHeaders;
    std::string m_TransferError;
    double m_StartTime = 0.0;
    double m_TimeLeft = 0.0;
    double m_UploadProgress = 0.0;
    int m_ExpectedLength = 0;
    bool m_Done = false;
    bool m_ResponseReceived = false;
};
