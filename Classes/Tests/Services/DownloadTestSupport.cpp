#include "Classes/Tests/Services/DownloadTestSupport.h"

#include "Platform/Network/URLConnection.h"
#include "Runtime/AssetBundles/WebStream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <strings.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// A minimal reader of the log's JSON lines: objects of strings and arrays of string pairs.
struct JsonReader
{
    const std::string& s;
    size_t i = 0;
    explicit JsonReader(const std::string& text) : s(text) {}
    void Skip()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == ':'))
            ++i;
    }
    std::string String()
    {
        Skip();
        std::string out;
        if (i >= s.size() || s[i] != '"')
            return out;
        ++i;
        while (i < s.size() && s[i] != '"')
        {
            char c = s[i++];
            if (c != '\\')
            {
                out += c;
                continue;
            }
            char e = s[i++];
            if (e == 'u')
            {
                unsigned code = std::stoul(s.substr(i, 4), nullptr, 16);
                i += 4;
                if (code < 0x100)
                    out += char(code);
                else
                    out += '?';
            }
            else if (e == 'n')
                out += '\n';
            else if (e == 'r')
                out += '\r';
            else if (e == 't')
                out += '\t';
            else if (e == 'b')
                out += '\b';
            else if (e == 'f')
                out += '\f';
            else
                out += e;
        }
        ++i;
        return out;
    }
};

LoggedRequest ParseLine(const std::string& line)
{
    LoggedRequest request;
    JsonReader reader(line);
    reader.i = line.find('{') + 1;
    while (true)
    {
        reader.Skip();
        if (reader.i >= line.size() || line[reader.i] == '}')
            break;
        std::string key = reader.String();
        reader.Skip();
        if (key == "headers")
        {
            ++reader.i; // [
            while (true)
            {
                reader.Skip();
                if (line[reader.i] == ']')
                {
                    ++reader.i;
                    break;
                }
                ++reader.i; // [
                std::string name = reader.String();
                std::string value = reader.String();
                reader.Skip();
                ++reader.i; // ]
                request.headers.emplace_back(name, value);
            }
        }
        else
        {
            std::string value = reader.String();
            if (key == "requestline")
                request.requestLine = value;
            else if (key == "method")
                request.method = value;
            else if (key == "path")
                request.path = value;
            else if (key == "body")
                request.body = value;
        }
    }
    return request;
}
}

const std::string* LoggedRequest::Header(const char* name) const
{
    for (const auto& h : headers)
    {
        if (strcasecmp(h.first.c_str(), name) == 0)
            return &h.second;
    }
    return nullptr;
}

std::string TestServerScriptPath() { return VOREL_DOWNLOAD_TEST_SERVER; }

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

TestServer::TestServer(const std::vector<std::string>& arguments)
{
    char logTemplate[] = "/tmp/vorel-server-log-XXXXXX";
    int logFd = mkstemp(logTemplate);
    if (logFd >= 0)
        close(logFd);
    m_Log = logTemplate;
    for (const std::string& a : arguments)
        m_TLS = m_TLS || a == "--cert";
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return;
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]);
        close(in[1]);
        std::vector<std::string> args = {"python3", TestServerScriptPath(), "--log", m_Log, "--lifetime", "900"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    m_Pid = pid;
    m_StdinFd = in[1];
    FILE* stream = fdopen(out[0], "r");
    char line[64] = {0};
    if (stream && std::fgets(line, sizeof(line), stream))
        std::sscanf(line, "PORT %d", &m_Port);
    if (stream)
        std::fclose(stream);
}

TestServer::~TestServer()
{
    if (m_StdinFd >= 0)
        close(m_StdinFd); // the server ends when its standard input closes
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
    }
    std::remove(m_Log.c_str());
}

std::string TestServer::URL(const std::string& path, const char* host) const
{
    return std::string(m_TLS ? "https://" : "http://") + host + ":" + std::to_string(m_Port) + path;
}

std::vector<LoggedRequest> TestServer::Requests() const
{
    std::vector<LoggedRequest> requests;
    std::ifstream in(m_Log);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty())
            requests.push_back(ParseLine(line));
    }
    return requests;
}

TemporaryFolder::TemporaryFolder()
{
    char folder[] = "/tmp/vorel-downloads-XXXXXX";
    if (mkdtemp(folder))
        m_Path = folder;
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_Path.empty())
        RunCommand("rm -rf '" + m_Path + "'");
}

bool PollUntil(const std::function<bool()>& condition, double capSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(capSeconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        URLConnectionPoll();
        WebStream::UpdateAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
