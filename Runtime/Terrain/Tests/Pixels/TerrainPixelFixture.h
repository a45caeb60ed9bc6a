#pragma once

// The quad-tree renderer's pixel tests: Mesa's ES 2.0 device (parameter 2) or ES 3.0 device
// (parameter 3) on a square back buffer, a script mapper holding the built-in Diffuse shader and
// the two splat shaders, a camera game object, and every object a test makes destroyed at
// tear-down (the camera's intermediate list first, then the terrain renderers).

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class TerrainPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        Shader::UnloadDefaultShader();
        savedCaps = GetGraphicsCaps();
        savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
        savedWindow = GetRenderManager().GetWindowRect();
    }
    void TearDown() override
    {
        if (camera)
            camera->GetIntermediateRenderers().Clear();
        renderers.clear();
        for (int id : objects)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DestroyObjectImmediate(o, false);
        objects.clear();
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
        if (mapper)
            DestroyObjectImmediate(mapper, false);
        Shader::UnloadDefaultShader();
        GetRenderManager().SetWindowRect(savedWindow);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = savedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // The device of the parameter's level on a size x size back buffer, the window rectangle
    // width x height, the three shaders and a perspective camera (field of view 60, near 0.3).
    bool Start(int size, int width, int height)
    {
        if (GetParam() == 3 ? !StartDevice30(size) : !StartDevice(size))
            return false;
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
        mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
        LoadShader("Game/Data/Builtin/Diffuse.shader", "Diffuse");
        LoadShader("Game/Data/Builtin/TerrainSplatAddPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        LoadShader("Game/Data/Builtin/TerrainSplatFirstPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
        GameObject* go = CreateGameObjectWithComponents("Terrain Camera", {"Transform", "Camera"});
        objects.push_back(go->GetInstanceID());
        camera = static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
        camera->SetFieldOfView(60);
        camera->SetNearClipPlane(0.3f);
        return true;
    }

    template<class T>
    T* Keep(T* object)
    {
        objects.push_back(object->GetInstanceID());
        return object;
    }
    static std::string SourceFile(const char* relative)
    {
        std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void LoadShader(const char* file, const char* name)
    {
        Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault)));
        shader->SetScript(SourceFile(file));
        mapper->AddShader(shader, name);
    }
    TerrainRenderer* MakeRenderer(const TerrainData& data, const Vector3f& position)
    {
        renderers.emplace_back(new TerrainRenderer(data.GetInstanceID(), position, -1));
        return renderers.back().get();
    }
    // The drawn nodes of a renderer, finest first.
    static std::vector<const TerrainNode*> Drawn(TerrainRenderer& renderer)
    {
        std::vector<const TerrainNode*> drawn;
        for (const TerrainNode& node : renderer.GetNodes())
            if (node.state == kNodeDrawn)
                drawn.push_back(&node);
        return drawn;
    }

    GraphicsCaps savedCaps;
    Object* savedMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    Rectf savedWindow;
    Camera* camera = nullptr;
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;
    std::vector<int> objects;
};
