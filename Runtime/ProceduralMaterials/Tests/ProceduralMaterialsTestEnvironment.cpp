// Brings the object model up once for the procedural-material tests: the scripting, material,
// texture and procedural classes (the package class's post-initialise hook makes the system), and
// the recording device.

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
GfxDeviceRecording* s_ProceduralDevice = nullptr;

void RegisterProceduralTestClasses()
{
    AddModuleClassRegistrationHook(&RegisterScriptingClasses);
    RegisterMaterialClasses();
    RegisterTextureClasses();
    RegisterProceduralMaterialClasses();
}

class ProceduralEnvironment : public ObjectModelTestEnvironment
{
public:
    ProceduralEnvironment() : ObjectModelTestEnvironment(&RegisterProceduralTestClasses) {}
    void SetUp() override
    {
        Thread::SetMainThread();
        s_ProceduralDevice = new GfxDeviceRecording();
        SetGfxDevice(s_ProceduralDevice);
        ObjectModelTestEnvironment::SetUp();
    }
    void TearDown() override
    {
        ObjectModelTestEnvironment::TearDown();
        SetGfxDevice(nullptr);
        delete s_ProceduralDevice;
    }
};

::testing::Environment* const s_ProceduralEnvironment = ::testing::AddGlobalTestEnvironment(new ProceduralEnvironment());
} // namespace

GfxDeviceRecording& ProceduralTestDevice() { return *s_ProceduralDevice; }
