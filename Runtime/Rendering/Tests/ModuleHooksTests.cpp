#include "Runtime/Rendering/ModuleHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;
int g_Registrations = 0;

void NavigationClasses() { g_Calls.push_back("navigation classes"); }
void NavigationCalls() { g_Calls.push_back("navigation calls"); }
void AudioCalls() { g_Calls.push_back("audio calls"); }

void RegisterTestNavigationModule()
{
    ++g_Registrations;
    ModuleHooks::Append({&NavigationClasses, &NavigationCalls});
}

void RegisterTestAudioModule()
{
    ++g_Registrations;
    ModuleHooks::Append({nullptr, &AudioCalls});
}

struct TestModules
{
    TestModules()
    {
        static const ModuleHooks::ModuleRegistration list[] = {&RegisterTestNavigationModule, &RegisterTestAudioModule};
        ModuleHooks::ResetForTests();
        ModuleHooks::SetModuleListForTests(list, 2);
        g_Calls.clear();
        g_Registrations = 0;
    }
    ~TestModules()
    {
        ModuleHooks::SetModuleListForTests(nullptr, 0);
        ModuleHooks::ResetForTests();
    }
};
} // namespace

TEST(ModuleHooks, EitherRunFillsTheTableOnceAndRunsInListOrder)
{
    TestModules modules;
    ModuleHooks::RunInternalCallRegistrations();
    EXPECT_EQ(2, g_Registrations);
    EXPECT_EQ((std::vector<std::string>{"navigation calls", "audio calls"}), g_Calls);
    g_Calls.clear();
    ModuleHooks::RunClassRegistrations();
    EXPECT_EQ(2, g_Registrations); // not registered again
    EXPECT_EQ((std::vector<std::string>{"navigation classes"}), g_Calls);
    EXPECT_EQ(2, ModuleHooks::GetCount());
}

TEST(ModuleHooks, AnEleventhModuleIsRefused)
{
    TestModules modules;
    for (int i = 0; i < ModuleHooks::kMaxModules; ++i)
        EXPECT_TRUE(ModuleHooks::Append({nullptr, &AudioCalls}));
    EXPECT_FALSE(ModuleHooks::Append({nullptr, &NavigationCalls}));
    EXPECT_EQ(10, ModuleHooks::GetCount());
    ModuleHooks::RunInternalCallRegistrations();
    EXPECT_EQ(10u, g_Calls.size());
    EXPECT_EQ(0, g_Registrations); // the table was not empty
}
