#pragma once

// Helpers of the file, path and data-folder tests: a fresh temporary folder per test, removed
// afterwards, and a recorder of the log messages written meanwhile.

#include <gtest/gtest.h>

#include "Runtime/Core/Log/LogAssert.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <ftw.h>
#include <unistd.h>

class TemporaryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vorel-core-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(nullptr, mkdtemp(buffer.data()));
        m_Folder = buffer.data();
        s_Messages.clear();
        SetScriptLogCallback(&RecordMessage, true);
    }

    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        // Removes the tree without following links (FTW_PHYS), deepest entries first.
        nftw(m_Folder.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    const std::string& Folder() const { return m_Folder; }

    static int CountMessages(const std::string& prefix)
    {
        int count = 0;
        for (const std::string& message : s_Messages)
            count += message.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
    static const std::vector<std::string>& Messages() { return s_Messages; }

private:
    static void RecordMessage(const char* message, const char*, LogType) { s_Messages.push_back(message); }
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }

    std::string m_Folder;
    static inline std::vector<std::string> s_Messages;
};
