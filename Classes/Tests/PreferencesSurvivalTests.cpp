// Real processes killed with SIGKILL while they change and save their preferences: what a fresh
// process reads afterwards is always one complete state that was saved.

#include "Platform/Host/Tests/HostTestSupport.h"

#include "Runtime/HostServices/PlayerPrefs.h"
#include "Platform/Host/UserDefaults.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>

namespace
{
const int kSurvivalKeyCount = 1000;

std::string SurvivalKey(int i)
{
    return "key@" + std::to_string(i);
}

// Reads from the pipe until it has count bytes or the other end closed; the bytes read.
size_t ReadFully(int fd, void* buffer, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

class PreferencesSurvival : public TemporaryFolderTest
{
};

TEST_F(PreferencesSurvival, AFreshProcessReadsExactlyTheSynchronisedValuesAfterSIGKILL)
{
    const std::string path = Path("Preferences/UserDefaults");
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(fds[0]);
        UserDefaults::SetStandardUserDefaultsPath(path);
        for (int i = 0; i < kSurvivalKeyCount; ++i)
            PlayerPrefsSetInt(SurvivalKey(i), i);
        PlayerPrefsSync();
        const char synced = 's';
        if (write(fds[1], &synced, 1) != 1)
            _exit(3);
        // Keep changing every value, never saving again, until killed.
        for (int round = 1;; ++round)
        {
            for (int i = 0; i < kSurvivalKeyCount; ++i)
                PlayerPrefsSetInt(SurvivalKey(i), round * 100000 + i);
        }
    }
    close(fds[1]);
    char synced = 0;
    ASSERT_EQ(1u, ReadFully(fds[0], &synced, 1));
    usleep(30000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status));
    close(fds[0]);

    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0)
    {
        UserDefaults::SetStandardUserDefaultsPath(path);
        if (!UserDefaults::Standard().GetLoadProblem().empty() ||
            UserDefaults::Standard().GetApplicationDomainCount() != static_cast<size_t>(kSurvivalKeyCount))
            _exit(1);
        for (int i = 0; i < kSurvivalKeyCount; ++i)
        {
            if (PlayerPrefsGetInt(SurvivalKey(i), -1) != i)
                _exit(2);
        }
        _exit(0);
    }
    ASSERT_EQ(reader, waitpid(reader, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(PreferencesSurvival, AProcessKilledWhileSynchronisingLeavesOneCompleteEarlierState)
{
    const std::string path = Path("UserDefaults");
    const int kKeys = 100;
    std::mt19937 random(2026);
    int32_t previous = 0;
    for (int kill_ = 0; kill_ < 200; ++kill_)
    {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(fds[0]);
            UserDefaults d(path, PlatformValue::MakeDictionary());
            if (!d.GetLoadProblem().empty())
                _exit(4);
            // Each state: every key and "generation" hold the same number, one more than the last.
            for (int32_t g = d.ObjectForKey("generation").IntValue() + 1;; ++g)
            {
                for (int i = 0; i < kKeys; ++i)
                    d.SetInteger("k" + std::to_string(i), g);
                d.SetInteger("generation", g);
                if (!d.Synchronize() || write(fds[1], &g, sizeof(g)) != sizeof(g))
                    _exit(5);
            }
        }
        close(fds[1]);
        int32_t first = 0;
        ASSERT_EQ(sizeof(first), ReadFully(fds[0], &first, sizeof(first)));
        usleep(std::uniform_int_distribution<int>(0, 4000)(random));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        int32_t reported = first, g = 0;
        while (ReadFully(fds[0], &g, sizeof(g)) == sizeof(g))
            reported = g;
        close(fds[0]);

        UserDefaults check(path, PlatformValue::MakeDictionary());
        ASSERT_TRUE(check.GetLoadProblem().empty()) << "kill " << kill_ << ": " << check.GetLoadProblem();
        ASSERT_FALSE(IsFileCreated(path + ".bad"));
        const int32_t stored = check.ObjectForKey("generation").IntValue();
        // The last reported save, or the one after it that finished before the kill.
        ASSERT_GE(stored, reported) << "kill " << kill_;
        ASSERT_LE(stored, reported + 1) << "kill " << kill_;
        ASSERT_GT(stored, previous);
        ASSERT_EQ(static_cast<size_t>(kKeys + 1), check.GetApplicationDomainCount());
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(stored, check.ObjectForKey("k" + std::to_string(i)).IntValue()) << "kill " << kill_ << " key " << i;
        previous = stored;
    }
}
}
