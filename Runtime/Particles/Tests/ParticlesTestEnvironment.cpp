// Brings the object model up once for the particle tests, with the mesh class for the shape
// module's mesh cases, the particle system classes and, with the renderers, the renderer classes.

#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"
#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Camera/Camera.h"
#endif

namespace ParticlesTestSupport
{
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.children)
        names.emplace_back(child.name.c_str());
    return names;
}
} // namespace ParticlesTestSupport

namespace
{
// The object model's start-up of ObjectModelTestEnvironment, with the collision message recorder
// registered among the class initialisers (before the handlers are merged).
class ParticlesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterObjectModelStartupCallbacks();
        RegisterMeshClass();
#if VOREL_WITH_SCRIPTING_RUNTIME
        RegisterRendererClasses();
        RegisterCameraClasses();
#endif
        RegisterParticleSystemClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        RegisterMessageHandler(ClassID::Transform, Messages::OnParticleCollision, &ParticlesTestSupport::RecordParticleCollision,
                               Messages::OnParticleCollision.parameterCode);
        InitializeObjectModelGraphics();
    }

    void TearDown() override
    {
        CleanupObjectModel();
        RunStaticCleanupCallbacks();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ParticlesEnvironment);
}
