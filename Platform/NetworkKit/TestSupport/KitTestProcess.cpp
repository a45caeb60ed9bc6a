// Child processes through fork and exec of /proc/self/exe, their standard output a pipe.

#include "Platform/NetworkKit/TestSupport/KitTestProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

KitChildProcess::KitChildProcess(const std::string& role, const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    std::string joined;
    for (const std::string& a : arguments)
        joined += a + "\n";
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return;
    }
    if (pid == 0)
    {
        dup2(pipeFds[1], 1);
        setenv("VOREL_NETKIT_ROLE", role.c_str(), 1);
        setenv("VOREL_NETKIT_ARGS", joined.c_str(), 1);
        char self[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=KitChildRole.DISABLED_Run";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self, filter, disabled, nullptr};
        execv(self, argv);
        _exit(127);
    }
    close(pipeFds[1]);
    m_Pid = pid;
    m_Out = pipeFds[0];
}

std::unique_ptr<KitChildProcess> KitChildProcess::Exec(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::unique_ptr<KitChildProcess> child(new KitChildProcess());
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return child;
    std::vector<std::string> words(1, executable);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return child;
    }
    if (pid == 0)
    {
        dup2(pipeFds[1], 1);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    child->m_Pid = pid;
    child->m_Out = pipeFds[0];
    return child;
}

KitChildProcess::~KitChildProcess()
{
    if (m_Pid > 0)
    {
        Kill();
        WaitForExit(5);
    }
    if (m_Out >= 0)
        close(m_Out);
}

bool KitChildProcess::WaitForLine(const std::string& prefix, std::string& rest, double capSeconds)
{
    const double end = Seconds() + capSeconds;
    for (;;)
    {
        size_t start = 0;
        for (size_t newline; (newline = m_Buffer.find('\n', start)) != std::string::npos; start = newline + 1)
        {
            const std::string line = m_Buffer.substr(start, newline - start);
            if (line.compare(0, prefix.size(), prefix) == 0)
            {
                rest = line.substr(prefix.size());
                m_Buffer.erase(0, newline + 1);
                return true;
            }
        }
        m_Buffer.erase(0, start);
        const double left = end - Seconds();
        if (left <= 0 || m_Out < 0)
            return false;
        pollfd p = {m_Out, POLLIN, 0};
        if (poll(&p, 1, int(left * 1000) + 1) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(m_Out, chunk, sizeof(chunk));
        if (n <= 0)
        {
            if (n == 0)
                return false;
            continue;
        }
        m_Buffer.append(chunk, size_t(n));
    }
}

int KitChildProcess::WaitForPort(double capSeconds)
{
    std::string rest;
    return WaitForLine("PORT ", rest, capSeconds) ? std::atoi(rest.c_str()) : 0;
}

void KitChildProcess::Kill()
{
    if (m_Pid > 0)
        kill(m_Pid, SIGKILL);
}

int KitChildProcess::WaitForExit(double capSeconds)
{
    if (m_Pid <= 0)
        return -1;
    const double end = Seconds() + capSeconds;
    for (;;)
    {
        int status = 0;
        const pid_t done = waitpid(m_Pid, &status, WNOHANG);
        if (done == m_Pid)
        {
            m_Pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        if (Seconds() > end)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &status, 0);
            m_Pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string KitChildRoleName()
{
    const char* role = std::getenv("VOREL_NETKIT_ROLE");
    return role ? role : "";
}

std::vector<std::string> KitChildArguments()
{
    std::vector<std::string> result;
    const char* text = std::getenv("VOREL_NETKIT_ARGS");
    if (!text)
        return result;
    std::string all(text);
    for (size_t start = 0, newline; (newline = all.find('\n', start)) != std::string::npos; start = newline + 1)
        result.push_back(all.substr(start, newline - start));
    return result;
}

void KitChildReport(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
