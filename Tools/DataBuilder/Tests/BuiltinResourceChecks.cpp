#include "Tools/DataBuilder/Tests/BuiltinResourceChecks.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/BuiltinResourceManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
int s_Failures = 0;

#define CHECK_BUILTIN(condition)                                           \
    do                                                                     \
    {                                                                      \
        if (!(condition))                                                  \
        {                                                                  \
            fprintf(stderr, "line %d: %s failed\n", __LINE__, #condition); \
            ++s_Failures;                                                  \
        }                                                                  \
    } while (0)
}

int CheckBuiltinShadersAndMaterials()
{
    s_Failures = 0;
    Shader* error = GetBuiltinResource<Shader>("Internal-ErrorShader.shader");
    CHECK_BUILTIN(error != nullptr);
    CHECK_BUILTIN(Shader::GetDefault() == error);

    ScriptMapper* mapper = GetScriptMapperPtr();
    CHECK_BUILTIN(mapper != nullptr);
    if (!mapper)
        return s_Failures;
    Shader* blit = mapper->FindShader("Hidden/BlitCopy");
    CHECK_BUILTIN(blit != nullptr && blit == GetBuiltinResource<Shader>("Internal-BlitCopy.shader"));
    Shader* sprite = mapper->FindShader("Sprites/Default");
    CHECK_BUILTIN(sprite != nullptr && sprite == GetBuiltinResource<Shader>("Sprites-Default.shader"));
    // The standard shader lives in the extra resources; its old name finds it too.
    Shader* diffuse = mapper->FindShader("Diffuse");
    CHECK_BUILTIN(diffuse != nullptr && diffuse->GetShaderName() == "Diffuse");
    CHECK_BUILTIN(mapper->FindShader(" Diffuse") == diffuse);
    CHECK_BUILTIN(mapper->FindShader("Hidden/InternalErrorShader") == error);

    Material* defaultDiffuse = GetDefaultDiffuseMaterial();
    CHECK_BUILTIN(defaultDiffuse != nullptr && diffuse && defaultDiffuse->GetShaderPPtr().GetInstanceID() == diffuse->GetInstanceID());
    Material* spriteMaterial = GetBuiltinResource<Material>("Sprites-Default.mat");
    CHECK_BUILTIN(spriteMaterial != nullptr && sprite && spriteMaterial->GetShader() == sprite);
    return s_Failures;
}

namespace
{
// The mesh names CreatePrimitive asked for, and what the installed hook answered.
const char* s_AskedMesh = nullptr;
int s_AnsweredMesh = 0;
int (*s_FindBuiltinMesh)(const char*) = nullptr;

int RecordingFindBuiltinMesh(const char* name)
{
    s_AskedMesh = name;
    s_AnsweredMesh = s_FindBuiltinMesh ? s_FindBuiltinMesh(name) : 0;
    return s_AnsweredMesh;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
} // namespace

int CheckBuiltinMeshes()
{
    s_Failures = 0;
    struct Expected
    {
        int type;
        const char* mesh;
        const char* olderRow;  // the older row of the same shape, or null
        uint32_t vertices;     // 0: any count
        Vector3f extent;
    };
    const Expected expected[] = {
        {kPrimitiveSphere, "New-Sphere.fbx", "Sphere.fbx", 0, Vector3f(0.5f, 0.5f, 0.5f)},
        {kPrimitiveCapsule, "New-Capsule.fbx", "Capsule.fbx", 0, Vector3f(0.5f, 1.0f, 0.5f)},
        {kPrimitiveCylinder, "New-Cylinder.fbx", "Cylinder.fbx", 0, Vector3f(0.5f, 1.0f, 0.5f)},
        {kPrimitiveCube, "Cube.fbx", nullptr, 24, Vector3f(0.5f, 0.5f, 0.5f)},
        {kPrimitivePlane, "New-Plane.fbx", "Plane.fbx", 121, Vector3f(5.0f, 0.0f, 5.0f)},
        {kPrimitiveQuad, "Quad.fbx", nullptr, 4, Vector3f(0.5f, 0.5f, 0.0f)},
    };
    PrimitiveHooks& hooks = GetPrimitiveHooks();
    s_FindBuiltinMesh = hooks.findBuiltinMesh;
    CHECK_BUILTIN(s_FindBuiltinMesh != nullptr);
    hooks.findBuiltinMesh = &RecordingFindBuiltinMesh;
    for (const Expected& e : expected)
    {
        s_AskedMesh = nullptr;
        s_AnsweredMesh = 0;
        GameObject* gameObject = CreatePrimitive(e.type);
        CHECK_BUILTIN(gameObject != nullptr);
        if (gameObject)
            DestroyObjectImmediate(gameObject, false);
        CHECK_BUILTIN(s_AskedMesh != nullptr && std::strcmp(s_AskedMesh, e.mesh) == 0);
        Mesh* mesh = dynamic_cast<Mesh*>(InstanceIDToObjectThreadSafe(s_AnsweredMesh));
        CHECK_BUILTIN(mesh != nullptr);
        if (!mesh)
            continue;
        CHECK_BUILTIN(e.vertices == 0 || mesh->GetVertexCount() == e.vertices);
        CHECK_BUILTIN(mesh->GetSubMeshCount() == 1 && mesh->GetSubMesh(0).topology == kPrimitiveTriangles);
        const Vector3f& extent = mesh->GetBounds().GetExtent();
        CHECK_BUILTIN(Near(extent.x, e.extent.x) && Near(extent.y, e.extent.y) && Near(extent.z, e.extent.z));
        const uint32_t channels = mesh->GetAvailableChannels();
        CHECK_BUILTIN((channels & (1u << kVertexChannelNormal)) && (channels & (1u << kVertexChannelTangent)) &&
                      (channels & (1u << kVertexChannelTexCoord0)));
        if (e.olderRow)
        {
            Mesh* older = GetBuiltinResource<Mesh>(e.olderRow);
            CHECK_BUILTIN(older != nullptr && older->GetVertexCount() == mesh->GetVertexCount() &&
                          Near(older->GetBounds().GetExtent().y, extent.y));
        }
    }
    hooks.findBuiltinMesh = s_FindBuiltinMesh;

    // The deferred lights' volumes: both spheres reach out to at least the unit sphere on every
    // face, the pyramid spans the spot cone's base.
    struct Volume
    {
        const char* name;
        uint32_t vertices;
    } volumes[] = {{"icosphere.fbx", 960}, {"icosahedron.fbx", 60}, {"pyramid.fbx", 18}};
    for (const Volume& v : volumes)
    {
        Mesh* mesh = GetBuiltinResource<Mesh>(v.name);
        CHECK_BUILTIN(mesh != nullptr && mesh->GetVertexCount() == v.vertices);
    }
    if (Mesh* pyramid = GetBuiltinResource<Mesh>("pyramid.fbx"))
    {
        const Vector3f& centre = pyramid->GetBounds().GetCenter();
        const Vector3f& extent = pyramid->GetBounds().GetExtent();
        CHECK_BUILTIN(Near(centre.z, 0.5f) && Near(extent.x, 1.0f) && Near(extent.y, 1.0f) && Near(extent.z, 0.5f));
    }
    if (Mesh* coarse = GetBuiltinResource<Mesh>("icosahedron.fbx"))
        CHECK_BUILTIN(coarse->GetBounds().GetExtent().x > 1.0f);
    return s_Failures;
}

int CheckBuiltinSkin()
{
    s_Failures = 0;
    MonoBehaviour* skin = dynamic_cast<MonoBehaviour*>(GetBuiltinSkin(0));
    CHECK_BUILTIN(skin != nullptr);
    if (skin)
    {
        CHECK_BUILTIN(skin->GetScriptFullClassName() == "VorelEngine.GUISkin");
        CHECK_BUILTIN(skin->GetInstance() != nullptr);
        CHECK_BUILTIN(GetDefaultSkin() == skin);
    }
    CHECK_BUILTIN(GetBuiltinSkin(1) == nullptr);
    return s_Failures;
}
