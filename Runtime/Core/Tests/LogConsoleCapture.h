#pragma once

// Reads what the code under test writes to standard output through a pipe: standard output is
// redirected for the lifetime of the object and a reader thread drains the pipe so that long
// output never blocks the writer.

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

class ConsolePipeCapture
{
public:
    ConsolePipeCapture()
    {
        fflush(stdout);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_SavedStdout = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        const int readEnd = fds[0];
        m_Reader = std::thread([this, readEnd] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(readEnd, buffer, sizeof(buffer))) > 0)
                m_Text.append(buffer, (size_t)n);
            close(readEnd);
        });
    }

    ~ConsolePipeCapture() { Finish(); }

    // Restores standard output and returns everything written since construction.
    const std::string& Finish()
    {
        if (m_SavedStdout >= 0)
        {
            fflush(stdout);
            dup2(m_SavedStdout, STDOUT_FILENO);
            close(m_SavedStdout);
            m_SavedStdout = -1;
            m_Reader.join();
        }
        return m_Text;
    }

private:
    int m_SavedStdout = -1;
    std::thread m_Reader;
    std::string m_Text;
};
