#pragma once

// Brings the object model up once for a whole test executable, in the order engine start-up uses:
// start-up callbacks, the executable's own class registrations, class registration, message
// numbering, manager slots, class static initialisers and graphics initialisers; tears it down in
// reverse after the last test. Register it from one source of the executable:
//   ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterMyClasses));

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <gtest/gtest.h>

class ObjectModelTestEnvironment : public ::testing::Environment
{
public:
    // registerClasses runs after the object model's start-up callbacks are entered and before they
    // run: the place for module hooks and class implementations (null for none).
    explicit ObjectModelTestEnvironment(void (*registerClasses)()) : m_RegisterClasses(registerClasses) {}

    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        if (m_RegisterClasses)
            m_RegisterClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
    }

    void TearDown() override
    {
        CleanupObjectModel();
        RunStaticCleanupCallbacks();
    }

private:
    void (*m_RegisterClasses)();
};
