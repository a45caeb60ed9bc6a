#pragma once

// The fixture of the forward and vertex-lit loop tests: a camera and its per-camera loop over
// visible records and queue entries built by hand, on the materials' recording device, whose log
// the drawn renderers and the queue hooks write into. The quality rows the loops read come from
// `quality`; every lighting row and hook is restored at tear-down.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace RenderLoopTestSupport
{
inline GfxDeviceRecording& Device()
{
    return MaterialsTestDevice();
}

// Marks an event in the device log, so that hooks and draws interleave with device calls.
inline void Mark(const std::string& line)
{
    Device().Log().push_back(line);
}

// A renderer that writes "Draw <id>" (".<subset>" for a subset above 0) into the device log when
// drawn. Not a scene object but a transient renderer (the only kind of renderer that is no Renderer
// component); the loop reads it through the visible records and the batcher draws it alone. It has
// the materials it is given, or one empty slot.
class LoggingRenderer : public BaseRenderer
{
public:
    explicit LoggingRenderer(int identifier) : BaseRenderer(kRendererIntermediate), id(identifier) {}
    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        Mark("Draw " + std::to_string(id) + (subsetIndex ? "." + std::to_string(subsetIndex) : std::string()));
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return materials.empty() ? 1 : int(materials.size()); }
    PPtr<Material> GetMaterial(int i) const override
    {
        return materials.empty() ? PPtr<Material>() : PPtr<Material>(materials[size_t(i)]);
    }
    void SetPropertiesHash(uint32_t hash) { m_CustomPropertiesHash = hash; }

    int id;
    std::vector<Material*> materials;
};

// A render-manager queue hook that writes "Hook <name>" into the device log.
class LoggingRenderable : public Renderable
{
public:
    explicit LoggingRenderable(std::string n) : name(std::move(n)) {}
    void RenderRenderable(const CullResults&) override { Mark("Hook " + name); }
    std::string name;
};

inline bool BatchingOn()
{
    return true;
}

// The quality values the loops read through the lighting rows.
struct Quality
{
    int pixelLights = 4;
    int shadows = 0;
    float shadowDistance = 0.0f;
    bool softVegetation = false;
};

class RenderLoopTest : public LightingTest
{
protected:
    // Shaders made by Make are named "<family> <n>".
    explicit RenderLoopTest(std::string shaderFamily) : m_ShaderFamily(std::move(shaderFamily)) {}

    void SetUp() override
    {
        LightingTest::SetUp();
        savedServices = GetLightingServices();
        s_Quality = &quality;
        LightingServices& services = GetLightingServices();
        services.GetPixelLightCount = [] { return s_Quality->pixelLights; };
        services.GetShadows = [] { return s_Quality->shadows; };
        services.GetShadowDistance = [] { return s_Quality->shadowDistance; };
        services.GetSoftVegetation = [] { return s_Quality->softVegetation; };
        ClearCameraRenderHooks();
        GetRenderManager().Reset();
        renderSettings->SetAmbientLight(ColorRGBA(0, 0, 0, 0));

        GameObject* go = MakeGameObject("Camera");
        camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
        camera->SetClearFlags(kCameraClearSolidColor);
        loop = CameraRenderLoop::Create(*camera);
        loop->cullResults = &results;
        loop->shadowCullData = nullptr;
        loop->worldToCamera.SetIdentity();
        loop->renderRect = Rectf(0, 0, 160, 120);
        loop->skipQueuePositionedRenderables = false;
        loop->queueHookCursor = INT_MIN;
        Device().ClearLog();
    }
    void TearDown() override
    {
        for (LoggingRenderable* r : renderables)
        {
            GetRenderManager().RemoveCameraRenderable(r);
            delete r;
        }
        renderables.clear();
        GetRenderManager().Reset();
        CameraRenderLoop::Destroy(loop);
        ClearCameraRenderHooks();
        SetDynamicBatchingQuery(nullptr);
        GetLightingServices() = savedServices;
        s_Quality = nullptr;
        renderers.clear();
        for (int id : meshes)
            if (Mesh* m = InstanceIDToObjectOfClass<Mesh>(id))
                DeleteObjectLocked(m);
        LightingTest::TearDown();
    }

    struct Object
    {
        BaseRenderer* renderer;
        Material* material;
        int queue = 2000;
        int lightmapIndex = 255;
        uint32_t staticBatch = 0;
        float distance = 0.0f;
        uint32_t layering = 0;
        int materialIndex = 0;
        int subset = 0;
        Vector3f position = Vector3f(0, 0, -10);
        float lodFade = 0.0f;
    };

    LoggingRenderer* MakeRenderer(Material* material = nullptr)
    {
        renderers.emplace_back(new LoggingRenderer(int(renderers.size())));
        if (material)
            renderers.back()->materials.push_back(material);
        return renderers.back().get();
    }
    Material* Make(const char* body)
    {
        return MakeMaterial(MakeShader(ShaderText(m_ShaderFamily + " " + std::to_string(++shaderCount), body)));
    }

    // Every object a visible record (lit by every active light) and a queue entry, in order.
    void Build(const std::vector<Object>& objects, RenderObjectQueue& queue)
    {
        CullLights(LightingTestCameraParameters(), results.activeLights);
        results.visibleRenderers.clear();
        results.lightIndices.clear();
        results.lightOffsets.clear();
        results.visibleRenderers.Reserve(objects.size());
        for (const Object& o : objects)
        {
            VisibleRenderer v;
            v.worldMatrix.SetTranslate(o.position);
            v.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            v.worldAABB = AABB(o.position, Vector3f(0.5f, 0.5f, 0.5f));
            v.invScale = 1.0f;
            v.transformType = 0;
            v.renderer = o.renderer;
            v.lodFade = o.lodFade;
            results.visibleRenderers.push_back(v);
            results.lightOffsets.push_back(uint32_t(results.lightIndices.size()));
            for (size_t l = 0; l < results.activeLights.lights.size(); ++l)
                results.lightIndices.push_back(uint32_t(l));
        }
        results.lightOffsets.push_back(uint32_t(results.lightIndices.size()));
        queue.clear();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const Object& o = objects[i];
            RenderObjectEntry& e = *queue.Append();
            e.material = o.material;
            e.renderQueue = int16_t(o.queue);
            e.subsetIndex = uint16_t(o.subset);
            e.subShaderIndex = -1;
            e.materialIndex = uint16_t(o.materialIndex);
            e.lightmapIndex = uint16_t(o.lightmapIndex);
            e.staticBatchIndex = o.staticBatch;
            e.sortDistance = o.distance;
            e.viewDepth = -o.position.z;
            e.node = &results.visibleRenderers[i];
            e.shader = o.material->GetShader();
            e.layeringValue = o.layering;
        }
    }

    // The loop's queue range for the opaque or the transparent call.
    void SetQueueRange(bool opaque)
    {
        loop->queueFirst = opaque ? 0 : 2501;
        loop->queueLast = opaque ? 2501 : 5000;
    }

    // The log lines starting with one of the prefixes, in order.
    static std::vector<std::string> Lines(const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> out;
        for (const std::string& line : Device().Log())
            for (const std::string& p : prefixes)
                if (line.compare(0, p.size(), p) == 0)
                {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    // The device's mesh draws, by name.
    static std::vector<std::string> MeshDraws()
    {
        std::vector<std::string> out;
        for (const std::string& line : Device().Log())
            if (line.rfind("VBO::Draw", 0) == 0 || line.rfind("DynamicVBO::DrawChunk", 0) == 0)
                out.push_back(line.substr(0, line.find('(')));
        return out;
    }

    LoggingRenderable* AddHook(const std::string& name, int position)
    {
        renderables.push_back(new LoggingRenderable(name));
        GetRenderManager().AddCameraRenderable(renderables.back(), position);
        return renderables.back();
    }

    // 24 vertices with upward normals and 36 indices, deleted at tear-down.
    Mesh* MakeMesh()
    {
        Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
        meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions(24), normals(24, Vector3f(0, 1, 0));
        for (int i = 0; i < 24; ++i)
            positions[size_t(i)] = Vector3f(float(i % 5), float(i / 5), 0.0f);
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        std::vector<uint32_t> indices(36);
        for (int i = 0; i < 36; ++i)
            indices[size_t(i)] = uint32_t(i % 24);
        EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0, 0));
        return mesh;
    }
    MeshRenderer* MakeMeshObject(Mesh* mesh, const Vector3f& position)
    {
        GameObject* go = MakeGameObject("Mesh");
        go->QueryComponent<Transform>()->SetPosition(position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        return static_cast<MeshRenderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
    }

    Quality quality;
    LightingServices savedServices;
    Camera* camera = nullptr;
    CameraRenderLoop* loop = nullptr;
    CullResults results;
    std::vector<std::unique_ptr<LoggingRenderer>> renderers;
    std::vector<LoggingRenderable*> renderables;
    std::vector<int> meshes;
    int shaderCount = 0;

private:
    // The running test's quality, read by the captureless lighting rows.
    static inline Quality* s_Quality = nullptr;
    std::string m_ShaderFamily;
};
} // namespace RenderLoopTestSupport
