// Whole-runtime cases: the runtime starts once per process, so ctest runs each case of this
// executable in a process of its own (--gtest_filter, see CMakeLists.txt).

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>

#include <gtest/gtest.h>

#include "Platform/CrashReporter/CrashReport.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
void BringUpObjectModel()
{
    Thread::SetMainThread();
    RegisterObjectModelStartupCallbacks();
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    InstallScriptingObjectHooks();
}

// A Data folder of its own: Managed holds the engine and test assemblies, "Garbage.dll" (not an
// assembly) and "Folder.dll" (a directory, so it cannot be read).
std::string MakeLoadFolder()
{
    char pattern[] = "/tmp/vorel-scripting-XXXXXX";
    std::string root = mkdtemp(pattern);
    std::string managed = root + "/Managed";
    CreateDirectoryRecursive(managed + "/Folder.dll");
    std::string source = GetScriptingTestDataFolder() + "/Managed/";
    for (const char* name : {"VorelEngine.dll", "VorelEngine.dll.mdb", "VorelScriptingTests.dll", "VorelScriptingTests.dll.mdb"})
    {
        std::string bytes;
        EXPECT_TRUE(ReadFileToString(bytes, source + name));
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), managed + "/" + name));
    }
    const char garbage[] = "MZ not an assembly at all";
    EXPECT_TRUE(WriteBytesToFile(garbage, sizeof(garbage), managed + "/Garbage.dll"));
    return root;
}

MonoManager* NewManager(const std::vector<std::string>& names)
{
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->GetAssemblyNames() = names;
    return manager;
}

}

TEST(ScriptingStartup, PrintsEveryPathAndJoinsThemWithOneColon)
{
    // Standard error must stay empty: it goes to a file checked at the end.
    char errPath[] = "/tmp/vorel-stderr-XXXXXX";
    int errFile = mkstemp(errPath);
    int savedErr = dup(2);
    dup2(errFile, 2);
    unsetenv("MONO_THREADS_SUSPEND");
    BringUpObjectModel();
    LogRecorder console(LogRecorder::kConsole);
    std::string second = GetScriptingTestDataFolder();
    ASSERT_TRUE(InitializeScriptingRuntime({GetScriptingTestDataFolder() + "/Managed", second}, "/etc"));
    console.Stop();
    EXPECT_NE(console.Text().find("Mono path[0] = '" + GetScriptingTestDataFolder() + "/Managed'\n"), std::string::npos);
    EXPECT_NE(console.Text().find("Mono path[1] = '" + second + "'\n"), std::string::npos);
    EXPECT_NE(console.Text().find("Mono config path = '/etc'\n"), std::string::npos);
    EXPECT_STREQ(mono_domain_get_friendly_name(mono_get_root_domain()), "Vorel Root Domain");
    EXPECT_STREQ(getenv("MONO_THREADS_SUSPEND"), "preemptive");
    EXPECT_EQ(GetScriptingRuntimePaths().size(), 2u);
    fflush(stderr);
    dup2(savedErr, 2);
    std::string errors;
    ReadFileToString(errors, errPath);
    unlink(errPath);
    EXPECT_EQ(errors, "");
}

TEST(ScriptingStartup, KeepsTheSuspendModeTheEnvironmentChose)
{
    setenv("MONO_THREADS_SUSPEND", "hybrid", 1);
    BringUpObjectModel();
    ASSERT_TRUE(InitializeScriptingRuntime({GetScriptingTestDataFolder() + "/Managed"}, "/etc"));
    EXPECT_STREQ(getenv("MONO_THREADS_SUSPEND"), "hybrid");
}

TEST(ScriptingStartup, CleanupRemovesTheLogHookAndEndsTheRuntime)
{
    BringUpObjectModel();
    ASSERT_TRUE(InitializeScriptingRuntime({GetScriptingTestDataFolder() + "/Managed"}, "/etc"));
    static int hookCalls = 0;
    SetLogPreprocessHook([](const char*, std::string&, std::string&, int, std::string&, int&, uint32_t, int) { ++hookCalls; });
    static int released = 0;
    PushDeferredRelease([](void*) { ++released; }, nullptr);
    CleanupScriptingRuntime();
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(IsScriptingRuntimeStarted());
    VOREL_LOG("after the runtime ended");
    EXPECT_EQ(hookCalls, 0);
}

// A drain runs what was queued before it, from this thread or a joined one, and what a release
// queues while it runs; a drain with nothing queued runs nothing.
// A crash in native code after the runtime started: the process ends by the signal within a
// bounded wait (no debugger forked by the runtime's handler) and the crash handler installed
// before the runtime wrote its report. The crash runs in a child made before the runtime starts.
TEST(ScriptingStartup, ANativeCrashEndsTheProcessWithTheCrashReport)
{
    char pattern[] = "/tmp/vorel-crash-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (!InstallCrashReporter(folder))
            _exit(3);
        BringUpObjectModel();
        if (!InitializeScriptingRuntime({GetScriptingTestDataFolder() + "/Managed"}, "/etc"))
            _exit(4);
        const char* debug = getenv("MONO_DEBUG");
        if (!debug || !std::strstr(debug, "no-gdb-backtrace"))
            _exit(5);
        raise(SIGSEGV);
        _exit(6);
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i)  // at most a minute
    {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            usleep(50000);
    }
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the crashed process did not end";
    EXPECT_FALSE(WIFEXITED(status)) << "exit status " << WEXITSTATUS(status);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    int reports = 0;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::strncmp(entry->d_name, "crash-", 6) == 0)
            {
                std::string bytes;
                ASSERT_TRUE(ReadFileToString(bytes, folder + "/" + entry->d_name));
                CrashReport report;
                EXPECT_TRUE(DecodeCrashReport(bytes.data(), bytes.size(), report));
                EXPECT_EQ(report.signal, SIGSEGV);
                ++reports;
            }
        closedir(dir);
    }
    EXPECT_EQ(reports, 1);
}

TEST(DeferredReleases, ADrainRunsEveryQueuedReleaseAndWhatTheyQueue)
{
    static std::vector<int> order;
    order.clear();
    EXPECT_EQ(DrainDeferredReleases(), 0);
    PushDeferredRelease([](void*) {
        order.push_back(1);
        PushDeferredRelease([](void*) { order.push_back(3); }, nullptr);
    }, nullptr);
    std::thread([] { PushDeferredRelease([](void*) { order.push_back(2); }, nullptr); }).join();
    EXPECT_EQ(DrainDeferredReleases(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(DrainDeferredReleases(), 0);
    PushDeferredRelease([](void*) { order.push_back(4); }, nullptr);
    EXPECT_EQ(DrainDeferredReleases(), 1);
    EXPECT_EQ(order.back(), 4);
}

struct LoadCase
{
    const char* label;
    std::vector<std::string> names;
    int result;
    std::vector<std::string> attempted;      // "Loading <absolute> into ..." lines expected
    std::vector<std::string> notAttempted;   // names that never appear in a Loading line
    std::vector<std::string> failedLogged;   // names of the logged "Loading script assembly" errors
    bool engineLoaded;
};

class AfterLoadTableTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(AfterLoadTableTest, ResultAttemptsAndErrors)
{
    const LoadCase& c = GetParam();
    BringUpObjectModel();
    std::string root = MakeLoadFolder();
    SetBaseDirectoryString(root);
    ASSERT_TRUE(InitializeScriptingRuntime({root + "/Managed"}, "/etc"));
    MonoManager* manager = NewManager(c.names);
    LogRecorder log(LogRecorder::kScriptLog);
    LogRecorder console(LogRecorder::kConsole);
    int result = manager->LoadAssembliesAfterLoad(0);
    console.Stop();
    EXPECT_EQ(result, c.result);
    for (const std::string& name : c.attempted)
        EXPECT_NE(console.Text().find("Loading " + root + "/Managed/" + name + " into Vorel Child Domain"), std::string::npos) << name;
    for (const std::string& name : c.notAttempted)
        EXPECT_EQ(console.Text().find("/Managed/" + name), std::string::npos) << name;
    for (const std::string& name : c.failedLogged)
        EXPECT_EQ(log.CountExact("Loading script assembly \"Managed/" + name + "\" failed!"), 1) << name;
    EXPECT_EQ(manager->GetEngineImage() != nullptr, c.engineLoaded);
    if (c.result == 2)
    {
        EXPECT_EQ(manager->GetAssemblyImage(1), nullptr);
        EXPECT_EQ(manager->GetClassIDTableSize(), 0u);
        EXPECT_EQ(manager->GetClassVTableCount(), 0u);
        for (int i = 0; i < kCommonScriptingClassCount; ++i)
            EXPECT_EQ(manager->GetCommonEntry(i), nullptr);
        EXPECT_EQ(InstantiateWrapperForClassID(ClassID::Transform), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterLoadTableTest,
    ::testing::Values(
        LoadCase{"FirstMissing", {"X.dll", "Y.dll", "VorelScriptingTests.dll"}, 2, {}, {"Y.dll", "VorelScriptingTests.dll"}, {"X.dll"}, false},
        LoadCase{"FirstAndThirdPresent", {"VorelEngine.dll", "Y.dll", "VorelScriptingTests.dll"}, 0,
                 {"VorelEngine.dll", "VorelScriptingTests.dll"}, {"Y.dll"}, {}, true},
        LoadCase{"EmptyList", {}, 0, {}, {}, {}, false},
        LoadCase{"Unreadable", {"Folder.dll", "", "VorelScriptingTests.dll"}, 2, {}, {"VorelScriptingTests.dll"}, {"Folder.dll"}, false},
        LoadCase{"NotAnAssembly", {"VorelEngine.dll", "", "Garbage.dll"}, 1, {"VorelEngine.dll"}, {}, {"Garbage.dll"}, true}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST(ScriptingStartup, NotAnAssemblyPrintsFailedLoading)
{
    BringUpObjectModel();
    std::string root = MakeLoadFolder();
    SetBaseDirectoryString(root);
    ASSERT_TRUE(InitializeScriptingRuntime({root + "/Managed"}, "/etc"));
    MonoManager* manager = NewManager({"Garbage.dll"});
    LogRecorder console(LogRecorder::kConsole);
    EXPECT_EQ(manager->LoadAssembliesAfterLoad(0), 2);
    console.Stop();
    EXPECT_EQ(CountOccurrences(console.Text(), "Failed loading assembly Managed/Garbage.dll\n"), 1);
}

TEST(ScriptingStartup, SecondAfterLoadLogsAndReloads)
{
    BringUpObjectModel();
    std::string data = GetScriptingTestDataFolder();
    SetBaseDirectoryString(data);
    ASSERT_TRUE(InitializeScriptingRuntime({data + "/Managed"}, "/etc"));
    MonoManager* manager = NewManager({"VorelEngine.dll", "", "VorelScriptingTests.dll"});
    LogRecorder log(LogRecorder::kScriptLog);
    LogRecorder console(LogRecorder::kConsole);
    EXPECT_EQ(manager->LoadAssembliesAfterLoad(0), 0);
    // The script API has the catcher: the engine's call of it finds the class and method.
    EXPECT_EQ(log.CountExact("Couldn't call method RegisterUECatcher because the class UnhandledExceptionHandler or method couldn't be found."), 0);
    Object* transform = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(ObjectToManagedWrapper(transform), nullptr);
    EXPECT_EQ(manager->LoadAssembliesAfterLoad(0), 0);
    console.Stop();
    EXPECT_EQ(log.CountExact("Reload Assembly may not be called multiple times in the player"), 1);
    // The reload unlinked the wrapper and loaded index 0 again, calling the catcher once more.
    EXPECT_EQ(transform->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(log.CountExact("Couldn't call method RegisterUECatcher because the class UnhandledExceptionHandler or method couldn't be found."), 0);
    EXPECT_EQ(CountOccurrences(console.Text(), "- Completed reload, in "), 2);
    EXPECT_NE(manager->GetCommonEntry(kCommonStackTraceUtilityPostprocessStacktrace), nullptr);
    DeleteObjectLocked(transform);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every case starts the runtime: more than one case per process is refused.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
    {
        fprintf(stderr, "run one case per process (--gtest_filter)\n");
        return 2;
    }
    int result = RUN_ALL_TESTS();
    if (IsScriptingRuntimeStarted())
        CleanupScriptingRuntime();
    return result;
}
