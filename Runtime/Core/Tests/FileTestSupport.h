#pragma once

// Helpers of the file, path and data-folder tests: a fresh temporary folder per test, removed
// afterwards, and a recorder of the log messages written meanwhile.

#include <gtest/gtest.h>

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"

#include <cstdlib>
#include <optional>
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
        m_Log.emplace(LogRecorder::kScriptLog);
    }

    void TearDown() override
    {
        m_Log.reset();
        // Removes the tree without following links (FTW_PHYS), deepest entries first.
        nftw(m_Folder.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    const std::string& Folder() const { return m_Folder; }

    int CountMessages(const std::string& prefix) const { return int(m_Log->CountPrefix(prefix)); }
    std::vector<std::string> Messages() const { return m_Log->Messages(); }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        remove(path);
        return 0;
    }

    std::string m_Folder;
    std::optional<LogRecorder> m_Log;
};
