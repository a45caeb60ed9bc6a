#pragma once

// Peers in child processes of the test executable: a child is the executable itself started with
// a gtest filter that selects the role runner (KitChildRole.DISABLED_Run) and the role and its
// arguments in the environment. The child prints "PORT <n>" once its peer listens and
// "RESULT <text>" lines; the parent reads them with bounded waits, may kill the child, and waits
// for its exit with a bound.

#include <memory>
#include <string>
#include <vector>

class KitChildProcess
{
public:
    KitChildProcess(const std::string& role, const std::vector<std::string>& arguments);
    // Another program (the test services): its standard output is read the same way.
    static std::unique_ptr<KitChildProcess> Exec(const std::string& executable, const std::vector<std::string>& arguments);
    // Kills a child that still runs.
    ~KitChildProcess();
    KitChildProcess(const KitChildProcess&) = delete;
    KitChildProcess& operator=(const KitChildProcess&) = delete;

    bool IsStarted() const { return m_Pid > 0; }
    // The next line starting with prefix (without it), or false when none came within the bound.
    bool WaitForLine(const std::string& prefix, std::string& rest, double capSeconds);
    // The port the child reported ("PORT <n>"), 0 when none came within the bound.
    int WaitForPort(double capSeconds);
    void Kill();
    // The exit status, or -1 when the child did not end within the bound (it is then killed).
    int WaitForExit(double capSeconds);

private:
    KitChildProcess() = default;
    int m_Pid = -1;
    int m_Out = -1;
    std::string m_Buffer;
};

// In the child: the role and arguments, empty when this process is no child.
std::string KitChildRoleName();
std::vector<std::string> KitChildArguments();
// In the child: prints the line to the parent at once.
void KitChildReport(const std::string& line);
