// Brings the object model up once for the audio tests with the engine's own classes: the built
// module list registers the audio module and its classes as in the player, the player's managers
// (the time manager drives the frame time of 3D velocities), and a rigid-body stand-in when no
// physics module registers one (sources above a rigid body update in fixed steps).

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <new>

namespace
{
class StandInRigidbody : public Component
{
public:
    StandInRigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return ClassID::Rigidbody; }
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(StandInRigidbody), label)) StandInRigidbody(label, mode);
    }
};

void RegisterAudioTestStandIns()
{
    if (!IsClassRegistered(ClassID::Rigidbody))
        RegisterClassImplementation(ClassImplementation{ClassID::Rigidbody, sizeof(StandInRigidbody),
                                                        &StandInRigidbody::Produce, nullptr, nullptr, nullptr});
}

void RegisterAudioTestClasses()
{
    RegisterPlayerManagerClasses();
    AddModuleClassRegistrationHook(&RegisterAudioTestStandIns);
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterAudioTestClasses));
} // namespace
