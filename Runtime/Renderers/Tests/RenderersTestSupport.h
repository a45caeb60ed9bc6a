#pragma once

// The renderer tests: the materials' test environment (object model, asset classes, recording
// device) with the renderer classes registered, a concrete test renderer, game objects that are
// destroyed at the end of each test, and the stored-form builder (StoredBytesTestSupport.h).

#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Renderers/Renderer.h"

#include <string>
#include <vector>

namespace RendererTestClasses
{
// Class 161 (a renderer class of a subsystem not built yet): a renderer with settable local
// bounds that counts its bounds and pending-update calls, can relink itself once and can draw
// through a function of the test.
class ClothRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(ClothRenderer, Renderer)

public:
    ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererCloth, label, mode) {}
    void Render(int, const ChannelAssigns&) override
    {
        ++renderCalls;
        if (draw)
            draw(*this);
    }
    void UpdateLocalAABB() override
    {
        ++localAABBCalls;
        m_TransformInfo.localAABB = localBounds;
    }
    void UpdateRenderer() override
    {
        ++updateCalls;
        if (relinkOnce)
        {
            relinkOnce = false;
            SetInUpdateList(true);
        }
        Renderer::UpdateRenderer();
    }

    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    int localAABBCalls = 0;
    int updateCalls = 0;
    int renderCalls = 0;
    bool relinkOnce = false;
    // Drawing on a real device, when set (called from Render).
    void (*draw)(ClothRenderer& renderer) = nullptr;
};
} // namespace RendererTestClasses

class RenderersTest : public MaterialsTest
{
protected:
    void TearDown() override;

    // An active game object with a Transform, destroyed at the end of the test.
    GameObject* MakeGameObject(const char* name = "Renderer Test");
    // A game object with a test renderer (reset after create, awakened).
    RendererTestClasses::ClothRenderer* MakeTestRenderer(const char* name = "Renderer Test");
    // Adds a produced, reset component to the game object.
    Component* AddComponentOfClass(GameObject& gameObject, int classID);

    std::vector<int> gameObjects;
};

// Deletes the object (if still alive) at the end of the scope.
class ScopedObjectForTest
{
public:
    explicit ScopedObjectForTest(Object* object) : m_ID(object ? object->GetInstanceID() : 0) {}
    ~ScopedObjectForTest()
    {
        if (Object* o = InstanceIDToObjectNoLock(m_ID))
            DeleteObjectLocked(o);
    }
    ScopedObjectForTest(const ScopedObjectForTest&) = delete;
    ScopedObjectForTest& operator=(const ScopedObjectForTest&) = delete;
    Object* Get() const { return InstanceIDToObjectNoLock(m_ID); }

private:
    int m_ID;
};
