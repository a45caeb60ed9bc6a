// The lens flares' occlusion ray through the ray-cast service's slot: a flare behind a box collider
// fades out, one in the clear fades in.

#include "Runtime/Physics/Tests/ColliderTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Rendering/RenderManager.h"

TEST_F(ColliderTest, AFlareBehindABoxColliderFadesOut)
{
    ASSERT_EQ(GetPhysXRaycast(), GetPhysXRaycastService());
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(false); // each update is a whole second: straight to the target
    const Rectf window = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    GameObject* eye = Make(nullptr, Vector3f(0, 0, 0), "Eye");
    Camera* camera = static_cast<Camera*>(GameObject::AddComponent(*eye, "Camera"));
    ASSERT_NE(camera, nullptr);
    GameObject::AddComponent(*eye, "FlareLayer");
    LensFlare* clear = static_cast<LensFlare*>(GameObject::AddComponent(*Make(nullptr, Vector3f(3, 0, 20), "Clear"), "LensFlare"));
    LensFlare* hidden = static_cast<LensFlare*>(GameObject::AddComponent(*Make(nullptr, Vector3f(-3, 0, 20), "Hidden"), "LensFlare"));
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(hidden, nullptr);
    Make("BoxCollider", Vector3f(-1.5f, 0, 10), "Wall");

    for (int i = 0; i < 3; ++i)
        GetFlareManager().UpdateBrightness(*camera);
    const std::vector<float>* values = GetFlareManager().GetBrightness(*camera);
    ASSERT_NE(values, nullptr);
    EXPECT_FLOAT_EQ((*values)[clear->GetHandle()], 1.0f);
    EXPECT_FLOAT_EQ((*values)[hidden->GetHandle()], 0.0f);
    SetIsWorldPlaying(playing);
    GetRenderManager().SetWindowRect(window);
    GetFlareManager().Clear();
}
