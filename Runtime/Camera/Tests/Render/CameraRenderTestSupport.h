#pragma once

// The camera render tests: the renderers' test environment (materials, recording device) with a
// camera on an active game object that also holds a native receiver of the three scene messages,
// a test renderer with settable bounds, sorting bias, static batch and slots, and the forward
// loop entry replaced by a recorder. Every recorded step goes to one event list.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"
#include "Runtime/Rendering/CullResults.h"

#include <functional>
#include <string>
#include <vector>

namespace CameraRenderTestClasses
{
// Class 122: receives "OnPreCull", "OnPreRender" and "OnPostRender" natively; each appends its
// name to the events and then runs the test's action for it.
class Halo : public Behaviour
{
    VOREL_OBJECT_CLASS(Halo, Behaviour)

public:
    Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

// Class 26: a renderer with settable local bounds, sorting bias and static-batch identifier.
class ParticleRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(ParticleRenderer, Renderer)

public:
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererLegacyParticle, label, mode) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = localBounds; }
    float GetSortingFudge() const override { return sortingFudge; }
    int GetStaticBatchIndex() const override { return staticBatch; }

    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    float sortingFudge = 0.0f;
    int staticBatch = 0;
};
} // namespace CameraRenderTestClasses

// One call of the forward loop entry.
struct RecordedLoopCall
{
    bool opaque, afterPrePass, linear, clear;
    int queueFirst, queueLast;
    std::vector<RenderObjectEntry> entries;
    // Each entry's renderer (the nodes die with the culling results).
    std::vector<BaseRenderer*> renderers;
    Vector3f cameraPosition;
    RenderTexture* screenShadow;
};

class CameraRenderTest : public RenderersTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A test renderer at the position with one slot per material (null slots allowed), in the
    // renderer scene unless inScene is false (then disabled).
    CameraRenderTestClasses::ParticleRenderer* MakeRenderer(const Vector3f& position,
                                                           const std::vector<Material*>& materials,
                                                           bool inScene = true);
    // A material of a one-pass shader, with the custom queue when it is 0 or more.
    Material* MakeQueuedMaterial(int customQueue = -1);
    // A render texture of the size (awakened), destroyed at the end of the test.
    RenderTexture* MakeRenderTexture(int width, int height);
    // The events from the given index on.
    std::vector<std::string> EventsFrom(size_t first) const;
    // Culls and renders the camera as the render manager does.
    void CullAndRender(int flags = RenderManager::kPassRenderFlags);

    Camera* camera = nullptr;
    CameraRenderTestClasses::Halo* receiver = nullptr;

private:
    GraphicsCaps m_SavedCaps;
};

// The shared event list and the recorded loop calls (cleared by SetUp).
std::vector<std::string>& Events();
std::vector<RecordedLoopCall>& LoopCalls();
// Actions the receiver runs after recording "OnPreCull", "OnPreRender", "OnPostRender".
std::function<void()>& OnPreCullAction();
std::function<void()>& OnPreRenderAction();
std::function<void()>& DuringLoopAction();
// The forward entry of the fixture: records the call into LoopCalls and "forward(opaque)" or
// "forward(transparent)" into the events, then runs DuringLoopAction.
void RecordForwardLoop(CameraRenderLoop& loop, RenderObjectQueue& queue, bool opaque, bool afterPrePass,
                       RenderTexture* screenShadow, const ActiveLights& lights, bool linear, bool clear);
