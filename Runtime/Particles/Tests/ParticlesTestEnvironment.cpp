// Brings the object model up once for the particle tests, with the mesh class for the shape
// module's mesh cases.

#include "Runtime/Particles/Tests/ParticlesTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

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
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterMeshClass));
}
