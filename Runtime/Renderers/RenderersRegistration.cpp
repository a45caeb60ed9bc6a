#include "Runtime/Renderers/RenderersRegistration.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"

// The classes this folder implements.
#define VOREL_RENDERERS_IMPLEMENTED_CLASSES(X) X(Renderer) X(Pipeline) X(MeshFilter) X(MeshRenderer) X(SkinnedMeshRenderer) X(LODGroup) X(SpriteRenderer)

namespace RenderersRegistrationDetail
{
void RegisterRendererClassImplementations()
{
#define VOREL_REGISTER_RENDERER_IMPLEMENTATION(name)                                                    \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_RENDERERS_IMPLEMENTED_CLASSES(VOREL_REGISTER_RENDERER_IMPLEMENTATION)
#undef VOREL_REGISTER_RENDERER_IMPLEMENTATION
}

void SetPrimitiveSharedMesh(Component& meshFilter, int meshInstanceID)
{
    if (meshFilter.GetClassID() == ClassID::MeshFilter)
        static_cast<MeshFilter&>(meshFilter).SetSharedMesh(PPtr<Mesh>(meshInstanceID));
}

void SetPrimitiveMaterial(Component& renderer, int index, int materialInstanceID)
{
    if (renderer.IsDerivedFromClassID(ClassID::Renderer))
        static_cast<Renderer&>(renderer).SetMaterial(PPtr<Material>(materialInstanceID), index);
}

int GetDefaultDiffuseMaterialID()
{
    Material* material = GetDefaultDiffuseMaterial();
    return material ? material->GetInstanceID() : 0;
}
} // namespace RenderersRegistrationDetail

void RegisterRendererClasses()
{
    using namespace RenderersRegistrationDetail;
    PrimitiveHooks& hooks = GetPrimitiveHooks();
    hooks.setSharedMesh = &SetPrimitiveSharedMesh;
    hooks.setMaterial = &SetPrimitiveMaterial;
    hooks.getDefaultDiffuseMaterial = &GetDefaultDiffuseMaterialID;
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterRendererClassImplementations);
}
