// Brings the object model up once for the procedural-material tests: the text asset (the shaders'
// base class; the tests need no scripting runtime, so the ThreadSanitizer tree, which has none,
// builds them too), the material, texture and procedural classes (the package class's
// post-initialise hook makes the system), and the recording device.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <cstdlib>
#include <string>

namespace
{
GfxDeviceRecording* s_ProceduralDevice = nullptr;

void RegisterTextAssetClass()
{
    if (!HasClassImplementation(TextAsset::kClassID))
        RegisterClassImplementation(TextAsset::GetClassImplementation());
}

void RegisterProceduralTestClasses()
{
    AddModuleClassRegistrationHook(&RegisterTextAssetClass);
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
        // The download cache that holds the output cache files lives under the library folder.
        char pattern[] = "/tmp/vorel-procedural-tests-XXXXXX";
        if (mkdtemp(pattern))
            m_Library = pattern;
        setenv("XDG_STATE_HOME", m_Library.c_str(), 1);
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
        if (!m_Library.empty())
            DeleteFileOrDirectory(m_Library);
    }

private:
    std::string m_Library;
};

::testing::Environment* const s_ProceduralEnvironment = ::testing::AddGlobalTestEnvironment(new ProceduralEnvironment());
} // namespace

GfxDeviceRecording& ProceduralTestDevice() { return *s_ProceduralDevice; }
