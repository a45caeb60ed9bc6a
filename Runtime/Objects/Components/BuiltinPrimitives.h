#pragma once

// Ready-made game objects of six simple shapes: a mesh filter holding a built-in mesh, a fitting
// collider and a mesh renderer with the default material. The meshes, colliders, renderers and
// materials belong to later modules, which install their share of the hooks at start-up; a hook
// that is absent (or a component class that cannot be produced yet) leaves that part out and the
// game object is still created. Main thread only.

class Component;
class GameObject;

enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5
};

// Each hook is installed by the module that owns the operation; null while that module is absent.
struct PrimitiveHooks
{
    // Built-in resources: the instance ID of the built-in Mesh (class 43) of that name, 0 when missing.
    int (*findBuiltinMesh)(const char* name);
    // Meshes: gives the mesh filter its shared mesh (0 = none).
    void (*setSharedMesh)(Component& meshFilter, int meshInstanceID);
    // Physics: sets a capsule collider's height.
    void (*setCapsuleColliderHeight)(Component& capsuleCollider, float height);
    // Shaders: the instance ID of the default diffuse material, 0 when there is none.
    int (*getDefaultDiffuseMaterial)();
    // Renderers: sets material slot index of the renderer.
    void (*setMaterial)(Component& renderer, int index, int materialInstanceID);
};

// The installed hooks; modules fill their own fields.
PrimitiveHooks& GetPrimitiveHooks();

// A new active game object of the type; null (nothing created) for a type outside 0..5.
GameObject* CreatePrimitive(int type);
