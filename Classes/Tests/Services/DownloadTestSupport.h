#pragma once

// The download tests' server (test_server.py, started on 127.0.0.1 with port 0 and ended by the
// test), its request log, bounded waits that poll the URL connections and the web streams, and
// downloads owned by a smart pointer.

#include "Runtime/AssetBundles/WWW.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct LoggedRequest
{
    std::string requestLine, method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The header's value, or null when it is absent.
    const std::string* Header(const char* name) const;
};

class TestServer
{
public:
    // Extra arguments: "--cert", file, "--key", file for TLS.
    explicit TestServer(const std::vector<std::string>& arguments = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool IsRunning() const { return m_Port != 0; }
    int GetPort() const { return m_Port; }
    // "http://127.0.0.1:<port>" + path (https with TLS); host may be replaced ("localhost").
    std::string URL(const std::string& path, const char* host = "127.0.0.1") const;
    std::vector<LoggedRequest> Requests() const;

private:
    int m_Pid = 0;
    int m_StdinFd = -1;
    int m_Port = 0;
    bool m_TLS = false;
    std::string m_Log;
};

// A fresh folder under the system's temporary folder, removed with its files at the end.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Polls the connections (and updates the web streams) until the condition holds or the cap runs
// out; answers the condition.
bool PollUntil(const std::function<bool()>& condition, double capSeconds = 60.0);

std::string TestServerScriptPath();
bool RunCommand(const std::string& command);

struct ReleaseWWW
{
    void operator()(WWW* download) const
    {
        if (download)
            download->Release();
    }
};
typedef std::unique_ptr<WWW, ReleaseWWW> DownloadPtr;

// A GET of the URL.
inline DownloadPtr Get(const std::string& url, const WWWHeaders& headers = {})
{
    return DownloadPtr(WWW::Create(url.c_str(), nullptr, 0, headers));
}

// The download's error text, "" when there is none.
inline std::string ErrorOf(WWW& download) { return download.GetError() ? download.GetError() : std::string(); }
