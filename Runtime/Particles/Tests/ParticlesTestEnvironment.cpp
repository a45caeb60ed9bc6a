// Brings the object model up once for the particle tests, with the mesh class for the shape
// module's mesh cases, the particle system classes and, with the renderers, the renderer classes.

#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"
#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Renderers/RenderersRegistration.h"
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
::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment([] {
        RegisterMeshClass();
#if VOREL_WITH_SCRIPTING_RUNTIME
        RegisterRendererClasses();
#endif
        RegisterParticleSystemClasses();
    }));
}
