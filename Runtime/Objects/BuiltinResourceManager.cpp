#include "Runtime/Objects/BuiltinResourceManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PersistentManager.h"

#include <algorithm>
#include <cstring>
#include <new>

const char kBuiltinResourcesPath[] = "Library/vorel default resources";

namespace
{
struct BuiltinRow
{
    int localID;
    const char* name;
    const char* className;
};

// Every built-in object, in registration order.
const BuiltinRow kBuiltinRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10753, "Sprites-Default.shader", "Shader"},
    {10754, "Sprites-Default.mat", "Material"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11990, "UserAuthorization/box.png", "Texture2D"},
    {11991, "UserAuthorization/button.png", "Texture2D"},
    {11992, "UserAuthorization/button hover.png", "Texture2D"},
    {11993, "UserAuthorization/button active.png", "Texture2D"},
    {11994, "UserAuthorization/window.png", "Texture2D"},
    {11998, "DeveloperConsole", "MonoScript"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Byte-wise name order, then ascending class ID.
bool BuiltinResourceLess(const BuiltinResourceManager::Resource& a, const char* name, int classID)
{
    const int order = strcmp(a.name, name);
    return order < 0 || (order == 0 && a.classID < classID);
}

BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

void CreateBuiltinResourceManager()
{
    void* memory = VOREL_MALLOC(kMemResource, sizeof(BuiltinResourceManager));
    s_BuiltinResourceManager = new (memory) BuiltinResourceManager();
}

void DestroyBuiltinResourceManager()
{
    if (!s_BuiltinResourceManager)
        return;
    s_BuiltinResourceManager->~BuiltinResourceManager();
    VOREL_FREE(kMemResource, s_BuiltinResourceManager);
    s_BuiltinResourceManager = nullptr;
}
}

int BuiltinResourceManager::RegisterResource(int localID, const char* name, const char* className)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    const int instanceID = persistent ? persistent->InstanceIDFromPathAndLocalID(m_ResourcePath, localID) : 0;
    m_Resources.push_back(Resource{name, ManagerNameToClassID(className), localID, instanceID});
    return instanceID;
}

void BuiltinResourceManager::InitializeResources()
{
    if (m_Initialized)
        return;
    m_ResourcePath = kBuiltinResourcesPath;
    m_Resources.reserve(sizeof(kBuiltinRows) / sizeof(kBuiltinRows[0]));
    for (const BuiltinRow& row : kBuiltinRows)
        RegisterResource(row.localID, row.name, row.className);
    std::sort(m_Resources.begin(), m_Resources.end(), [](const Resource& a, const Resource& b) {
        return BuiltinResourceLess(a, b.name, b.classID);
    });
    m_Initialized = true;
}

Object* BuiltinResourceManager::GetResource(int classID, const char* name, bool logMissing)
{
    if (!name)
        return nullptr;
    std::vector<Resource>::const_iterator found =
        std::lower_bound(m_Resources.begin(), m_Resources.end(), name,
                         [classID](const Resource& entry, const char* key) { return BuiltinResourceLess(entry, key, classID); });
    if (found == m_Resources.end() || found->classID != classID || strcmp(found->name, name) != 0)
        return nullptr;
    Object* object = DereferencePPtr(found->instanceID);
    if (object && object->IsDerivedFromClassID(classID))
        return object;
    if (!logMissing)
        return nullptr;
    VOREL_ERROR(std::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

BuiltinResourceManager* GetBuiltinResourceManagerPtr() { return s_BuiltinResourceManager; }

BuiltinResourceManager& GetBuiltinResourceManager() { return *s_BuiltinResourceManager; }

void RegisterBuiltinResourceCallbacks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddStaticInitCleanupCallbacks(&CreateBuiltinResourceManager, &DestroyBuiltinResourceManager);
}

void InitializeBuiltinResources()
{
    if (s_BuiltinResourceManager)
        s_BuiltinResourceManager->InitializeResources();
}

Object* FindBuiltinResource(int classID, const char* name)
{
    return s_BuiltinResourceManager ? s_BuiltinResourceManager->GetResource(classID, name) : nullptr;
}

Object* FindOptionalBuiltinResource(int classID, const char* name)
{
    return s_BuiltinResourceManager ? s_BuiltinResourceManager->GetResource(classID, name, false) : nullptr;
}
