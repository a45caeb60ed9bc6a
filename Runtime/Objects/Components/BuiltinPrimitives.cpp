#include "Runtime/Objects/Components/BuiltinPrimitives.h"

#include "Runtime/Objects/Components/GameObjectUtility.h"

namespace
{
enum PrimitiveColliderSetup
{
    kColliderAsCreated,
    kCapsuleHeightTwo,
    kResetColliderAfterMesh
};

struct PrimitiveRecipe
{
    const char* name;
    const char* collider;
    const char* mesh;
    PrimitiveColliderSetup colliderSetup;
};

const PrimitiveRecipe kPrimitiveRecipes[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", kColliderAsCreated},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kCapsuleHeightTwo},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kCapsuleHeightTwo},
    {"Cube", "BoxCollider", "Cube.fbx", kResetColliderAfterMesh},
    {"Plane", "MeshCollider", "New-Plane.fbx", kResetColliderAfterMesh},
    {"Quad", "MeshCollider", "Quad.fbx", kResetColliderAfterMesh},
};

const float kPrimitiveCapsuleHeight = 2.0f;

PrimitiveHooks s_PrimitiveHooks = {nullptr, nullptr, nullptr, nullptr, nullptr};
}

PrimitiveHooks& GetPrimitiveHooks() { return s_PrimitiveHooks; }

GameObject* CreatePrimitive(int type)
{
    if (type < 0 || type >= int(sizeof(kPrimitiveRecipes) / sizeof(kPrimitiveRecipes[0])))
        return nullptr;
    const PrimitiveRecipe& recipe = kPrimitiveRecipes[type];
    GameObject* gameObject =
        CreateGameObjectWithComponents(recipe.name, {"MeshFilter", recipe.collider, "MeshRenderer"});
    if (!gameObject)
        return nullptr;
    const PrimitiveHooks& hooks = s_PrimitiveHooks;

    const int meshID = hooks.findBuiltinMesh ? hooks.findBuiltinMesh(recipe.mesh) : 0;
    if (Component* meshFilter = gameObject->QueryComponentByDerivedClass(ClassID::MeshFilter))
        if (hooks.setSharedMesh)
            hooks.setSharedMesh(*meshFilter, meshID);

    if (recipe.colliderSetup == kCapsuleHeightTwo)
    {
        Component* capsule = gameObject->QueryComponentByDerivedClass(ClassID::CapsuleCollider);
        if (capsule && hooks.setCapsuleColliderHeight)
            hooks.setCapsuleColliderHeight(*capsule, kPrimitiveCapsuleHeight);
    }
    else if (recipe.colliderSetup == kResetColliderAfterMesh)
    {
        // The collider fits itself to the mesh it finds when it is reset and awakened.
        if (Component* collider = gameObject->QueryComponentByDerivedClass(ClassID::Collider))
            ResetAndAwakeCreatedObject(*collider);
    }

    if (Component* renderer = gameObject->QueryComponentByDerivedClass(ClassID::Renderer))
        if (hooks.setMaterial)
            hooks.setMaterial(*renderer, 0, hooks.getDefaultDiffuseMaterial ? hooks.getDefaultDiffuseMaterial() : 0);
    return gameObject;
}
