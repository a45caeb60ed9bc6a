#pragma once

// Helpers of the host and platform tests: a temporary folder per test with a log recorder (the
// core tests' fixture), files written in one call, and child processes.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Tests/FileTestSupport.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline void WriteTestFile(const std::string& path, const std::string& contents)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    if (!contents.empty())
    {
        ASSERT_EQ(contents.size(), fwrite(contents.data(), 1, contents.size(), f));
    }
    fclose(f);
}

inline std::string ReadTestFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

// Runs this test executable as "--child <arguments>" and answers its exit status (-1 when it did
// not exit normally).
inline int RunTestChildProcess(const std::vector<std::string>& arguments)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        std::vector<char*> argv;
        static char self[] = "PlatformTests";
        static char child[] = "--child";
        argv.push_back(self);
        argv.push_back(child);
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The output of a shell command (tests compare with the system's tools).
inline std::string CommandOutput(const std::string& command)
{
    std::string text;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        text.append(buffer, n);
    pclose(p);
    return text;
}
