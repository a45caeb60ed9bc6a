// The renderer scene's dynamic half against a model: random additions, removals (immediate and
// under the lock), deferred-removal applications and bounds changes, with the table's invariants
// checked after every step.

#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/RendererScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// A scene renderer without an object: bounds centred on a settable point.
class ModelRenderer : public BaseRenderer
{
public:
    ModelRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override
    {
        ++updates;
        m_TransformInfo.worldAABB = AABB(center, Vector3f(1, 1, 1));
    }
    int GetLayer() const override { return 3; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void SetSceneHandle(int h) override { handle = h; }
    void Move(float x)
    {
        center = Vector3f(x, 0, 0);
        m_TransformDirty = true;
    }

    Vector3f center = Vector3f(0, 0, 0);
    int handle = -1;
    int updates = 0;
};

class SceneModelTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Leave the process-wide scene empty for the other tests.
        while (scene.IsPreventAddRemoveRenderer())
            scene.SetPreventAddRemoveRenderer(false);
        scene.EndCameraRender();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        scene.ApplyPendingBoundsUpdates();
    }
    RendererScene& scene = GetRendererScene();
};
} // namespace

TEST_F(SceneModelTest, RandomOperationsKeepTheInvariants)
{
    std::mt19937 random(1234);
    std::vector<std::unique_ptr<ModelRenderer>> renderers;
    for (int i = 0; i < 64; ++i)
        renderers.emplace_back(new ModelRenderer());
    const int base = scene.GetNodeCount();
    int locks = 0;

    for (int step = 0; step < 10000; ++step)
    {
        ModelRenderer& r = *renderers[random() % renderers.size()];
        switch (random() % 6)
        {
        case 0:
        case 1: // add
            if (r.handle == -1)
            {
                const int h = scene.AddRenderer(&r);
                ASSERT_EQ(h == -1, locks > 0);
                r.handle = h;
            }
            break;
        case 2: // remove (deferred under the lock)
            if (r.handle != -1)
            {
                ASSERT_EQ(scene.RemoveRenderer(r.handle), &r);
                r.handle = -1;
            }
            break;
        case 3: // lock or unlock
            if (locks > 0 && random() % 2)
            {
                scene.SetPreventAddRemoveRenderer(false);
                --locks;
            }
            else if (locks < 2)
            {
                scene.SetPreventAddRemoveRenderer(true);
                ++locks;
            }
            break;
        case 4: // the camera's end step
            scene.EndCameraRender();
            ASSERT_TRUE(scene.GetPendingRemovals().empty());
            break;
        case 5: // bounds change
            if (r.handle != -1)
            {
                r.Move(float(step));
                scene.SetDirtyAABB(r.handle);
            }
            break;
        }

        const int count = scene.GetNodeCount();
        ASSERT_EQ(scene.GetBoundsCount(), size_t(count));
        ASSERT_EQ(scene.GetVisibilityCount(), size_t(count));
        int pending = 0;
        for (int h = base; h < count; ++h)
        {
            const SceneNode& node = scene.GetRendererNodes()[h];
            if (node.removalPending)
            {
                ++pending;
                continue;
            }
            ASSERT_NE(node.renderer, nullptr);
            ASSERT_EQ(static_cast<ModelRenderer*>(node.renderer)->handle, h) << "step " << step;
        }
        ASSERT_EQ(size_t(pending), scene.GetPendingRemovals().size());
        if (step % 7 == 0)
        {
            scene.ApplyPendingBoundsUpdates();
            for (int h = base; h < count; ++h)
            {
                const SceneNode& node = scene.GetRendererNodes()[h];
                if (node.removalPending)
                    continue;
                ASSERT_FALSE(node.dirtyAABB);
                AABB world;
                node.renderer->GetWorldAABB(world);
                ASSERT_EQ(scene.GetBoundingBoxes()[h].GetCenter().x, world.GetCenter().x) << "step " << step;
            }
        }
    }
    // Every renderer in the model is in the scene exactly when it holds a handle.
    while (locks-- > 0)
        scene.SetPreventAddRemoveRenderer(false);
    scene.EndCameraRender();
    int inScene = 0;
    for (auto& r : renderers)
        inScene += r->handle != -1;
    EXPECT_EQ(scene.GetNodeCount() - base, inScene);
}

TEST_F(SceneModelTest, RemovalEdgeCases)
{
    ModelRenderer a, b, c;
    const int base = scene.GetNodeCount();
    a.handle = scene.AddRenderer(&a);
    b.handle = scene.AddRenderer(&b);
    c.handle = scene.AddRenderer(&c);

    // Invalid handles change nothing.
    EXPECT_EQ(scene.RemoveRenderer(-1), nullptr);
    EXPECT_EQ(scene.RemoveRenderer(base + 3), nullptr);
    EXPECT_EQ(scene.GetNodeCount(), base + 3);

    // A middle node takes the last one; removing the last moves nothing.
    c.Move(5);
    scene.SetDirtyAABB(c.handle);
    scene.SetDirtyAABB(c.handle);
    EXPECT_EQ(scene.RemoveRenderer(a.handle), &a);
    EXPECT_EQ(c.handle, base);
    EXPECT_EQ(b.handle, base + 1);
    const int updates = c.updates;
    scene.ApplyPendingBoundsUpdates();
    EXPECT_EQ(c.updates, updates + 1) << "queued twice and moved, refreshed once";
    EXPECT_EQ(scene.GetBoundingBoxes()[base].GetCenter().x, 5.0f);
    EXPECT_EQ(scene.RemoveRenderer(b.handle), &b);
    EXPECT_EQ(c.handle, base);

    // Under the lock the node stays until the camera's end step.
    scene.SetPreventAddRemoveRenderer(true);
    EXPECT_EQ(scene.AddRenderer(&a), -1);
    EXPECT_EQ(scene.RemoveRenderer(c.handle), &c);
    EXPECT_EQ(scene.GetNodeCount(), base + 1);
    scene.SetPreventAddRemoveRenderer(false);
    scene.EndCameraRender();
    EXPECT_EQ(scene.GetNodeCount(), base);
}
