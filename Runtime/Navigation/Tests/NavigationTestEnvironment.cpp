// Brings the object model up once for the navigation tests: the navigation module's classes (the
// settings class's start-up hook makes the navigation manager) and the player's managers, with a
// time manager in its slot for the manager's frame.

#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void RegisterNavigationTestClasses()
{
    RegisterPlayerManagerClasses();
    AddModuleClassRegistrationHook(&RegisterNavigationClasses);
}

class NavigationEnvironment : public ObjectModelTestEnvironment
{
public:
    NavigationEnvironment() : ObjectModelTestEnvironment(&RegisterNavigationTestClasses) {}
    void SetUp() override
    {
        ObjectModelTestEnvironment::SetUp();
        TimeManager* time =
            static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, time);
        time->Reset();
        time->AfterLoad(kAwakeDefault);
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new NavigationEnvironment);
} // namespace
