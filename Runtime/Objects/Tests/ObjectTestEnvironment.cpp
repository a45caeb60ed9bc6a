// Brings the object model up once for the whole test executable, in the order engine start-up
// uses: start-up callbacks, class registration, message numbering, manager slots, class static
// initialisers, graphics initialisers and message finalisation.

#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ObjectModelStartup.h"

#include <gtest/gtest.h>

namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        RegisterTestManagerImplementations();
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
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment());
}
