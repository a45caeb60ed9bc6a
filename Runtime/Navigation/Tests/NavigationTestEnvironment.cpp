// Brings the object model up once for the navigation tests: the navigation module's classes (the
// settings class's start-up hook makes the navigation manager) and the player's managers, with a
// time manager in its slot for the manager's frame, and the path-name persistent manager through
// which objects are loaded from built files. With the built test bundles (managed builds) the mesh
// and renderer classes are there too, and the built-in resources are the walk bundle's: its agent
// is a cube.

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Navigation/Tests/NavComponentTestSupport.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"
#ifdef VOREL_NAVIGATION_TEST_DATA
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#endif

#include <gtest/gtest.h>

namespace navcomponent
{
std::vector<TransformNotice>& TransformNotices()
{
    static std::vector<TransformNotice> notices;
    return notices;
}

std::function<void(const TransformNotice&)>& TransformNoticeReaction()
{
    static std::function<void(const TransformNotice&)> reaction;
    return reaction;
}

namespace
{
void RecordTransformNotice(Object* receiver, int, MessageData& data)
{
    const bool agentHandlerOn =
        GetMessageHandlerRegistry().HasMessageCallback(ClassID::NavMeshAgent, Messages::OnTransformChanged.messageID);
    TransformNotices().push_back(TransformNotice{receiver->GetInstanceID(), int(data.data), agentHandlerOn});
    if (TransformNoticeReaction())
        TransformNoticeReaction()(TransformNotices().back());
}

void RegisterTransformReceiverHandler()
{
    RegisterMessageHandler(ClassID::Light, Messages::OnTransformChanged, &RecordTransformNotice, kMessageParamInt);
}
} // namespace

void RegisterTransformReceiverClass()
{
    RegisterTestClass<TransformReceiver>(ClassID::Light, &RegisterTransformReceiverHandler);
}
} // namespace navcomponent

namespace
{
class NavigationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        RegisterPlayerManagerClasses();
#ifdef VOREL_NAVIGATION_TEST_DATA
        RegisterMeshClass();
        RegisterRendererClasses();
#endif
        AddModuleClassRegistrationHook(&RegisterNavigationClasses);
        AddModuleClassRegistrationHook(&navcomponent::RegisterTransformReceiverClass);
        RunStaticInitCallbacks();
        InitPathNamePersistentManager();
#ifdef VOREL_NAVIGATION_TEST_DATA
        RegisterBuiltinResourcePaths(std::string(VOREL_NAVIGATION_TEST_DATA) + "/walk");
#endif
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();

        TimeManager* time =
            static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, time);
        time->Reset();
        time->AfterLoad(kAwakeDefault);
    }
    void TearDown() override
    {
        CleanupObjectModel();
        CleanupPersistentManager();
        RunStaticCleanupCallbacks();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new NavigationEnvironment);
} // namespace
