// The controller bindings' writers on real renderers, after the layer pass: an object-reference
// curve swaps a mesh renderer's material (and stops once the renderer is destroyed), float curves
// drive a material value in the renderer's property block and the renderer's own fields; and,
// without a transform hierarchy, a skinned mesh on a direct child of the root is exposed and
// placed at its root bone's node.
#include "Runtime/Animator/Tests/LayerTestSupport.h"

#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

using namespace Kinemor;
using namespace LayerTestSupport;

namespace AnimatorRendererBindingTests
{
Component* AddComponentOfClass(GameObject& gameObject, int classID)
{
    Component* component = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    component->Reset();
    component->ResetAfterCreate();
    gameObject.AddComponentInternal(*component);
    return component;
}

void RemoveComponent(GameObject& gameObject, Component& component)
{
    std::vector<Component*> kept;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentPtrAtIndex(i) != &component)
            kept.push_back(gameObject.GetComponentPtrAtIndex(i));
    while (gameObject.GetComponentCount() > 0)
        gameObject.GetComponentList().pop_back();
    for (Component* c : kept)
        gameObject.AddComponentInternal(*c);
    component.Deactivate(kWillDestroyGameObjectDeactivate);
    DeleteObjectLocked(&component);
}

class Materials
{
public:
    Materials()
    {
        for (Material*& m : materials)
            m = static_cast<Material*>(Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault));
    }
    ~Materials()
    {
        for (Material* m : materials)
            DeleteObjectLocked(m);
    }
    int ID(int k) const { return materials[k]->GetInstanceID(); }

    Material* materials[2] = {nullptr, nullptr};
};

TEST(AnimatorRendererBindings, AnObjectReferenceCurveSwapsTheMaterialUntilTheRendererIsDestroyed)
{
    Materials m;
    // Material slot 0 of the renderer on Hips, selecting mapping entry 1.
    const LinearClip swap("Swap", {LinearCurve{MakeBinding(ClassID::Renderer, Path("Hips"), 0,
                                                           RendererAnimationBinding::kBindingType, 1),
                                               {1.0f}, {0.0f}}},
                          {PPtr<Object>(m.ID(0)), PPtr<Object>(m.ID(1))});
    KinemorTestSupport::CountingAllocator allocator;
    MeshRenderer* renderer = nullptr;
    LayerScene s(RuntimeAvatar::kGeneric, {&swap}, allocator, {"Hips", "Spine"}, true, [&](LayerScene& scene) {
        renderer = static_cast<MeshRenderer*>(AddComponentOfClass(*scene.hips, ClassID::MeshRenderer));
        renderer->SetMaterial(PPtr<Material>(m.ID(0)), 0);
    });
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.bindings->m_IntegerCurveCount, 1u);
    ASSERT_NE(s.bindings->m_IntegerCurves[0].kind, AnimatorBoundCurve::kUnbound);

    Play().current.leaves[0] = {LeafPlay{0, 1.0f, false}};
    Play().current.time = 0.25f;
    s.Frame();
    EXPECT_EQ(s.Values().m_IntValues.Get()[0], m.ID(1));
    AnimatorBindings::SetGenericPPtrValues(*s.bindings, s.Values());
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), m.ID(1));

    // A destroyed renderer unbinds its curve; the next frames write nothing (ASan: no stale target).
    RemoveComponent(*s.hips, *renderer);
    EXPECT_EQ(s.bindings->m_IntegerCurves[0].kind, AnimatorBoundCurve::kUnbound);
    s.Frame();
    AnimatorBindings::SetGenericPPtrValues(*s.bindings, s.Values());
}

TEST(AnimatorRendererBindings, FloatCurvesDriveAMaterialValueAndTheRenderersOwnFields)
{
    const FastPropertyName glossinessName("_Glossiness"); // a property some shader declares
    GenericBinding glossiness;
    IAnimationBinding* materialValues =
        GetAnimationBindingRegistry().GetBindingOfType(RendererMaterialAnimationBinding::kBindingType);
    ASSERT_NE(materialValues, nullptr);
    ASSERT_TRUE(materialValues->GenerateBinding("material._Glossiness", false, glossiness));
    glossiness.classID = ClassID::Renderer;
    glossiness.path = Path("Hips");
    glossiness.customType = RendererMaterialAnimationBinding::kBindingType;
    // Two of the renderer's own flags, driven off and on.
    const uint32_t cast = ComputeBindingHash(std::string("m_CastShadows"));
    const uint32_t receive = ComputeBindingHash(std::string("m_ReceiveShadows"));
    const LinearClip clip("Shine", {LinearCurve{glossiness, {0.25f}, {1.0f}},
                                    LinearCurve{MakeBinding(ClassID::MeshRenderer, Path("Hips"), cast), {0.0f}, {0.0f}},
                                    LinearCurve{MakeBinding(ClassID::MeshRenderer, Path("Hips"), receive), {1.0f}, {0.0f}}});
    Materials m;
    KinemorTestSupport::CountingAllocator allocator;
    MeshRenderer* renderer = nullptr;
    LayerScene s(RuntimeAvatar::kGeneric, {&clip}, allocator, {"Hips", "Spine"}, true, [&](LayerScene& scene) {
        renderer = static_cast<MeshRenderer*>(AddComponentOfClass(*scene.hips, ClassID::MeshRenderer));
        renderer->SetMaterial(PPtr<Material>(m.ID(0)), 0);
        renderer->SetCastShadows(true);
        renderer->SetReceiveShadows(false);
    });
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.bindings->m_FloatCurveCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(s.bindings->m_FloatCurves[i].kind, AnimatorBoundCurve::kUnbound) << i;

    Play().current.leaves[0] = {LeafPlay{0, 1.0f, false}};
    Play().current.time = 0.25f; // clip time 0.5
    s.Frame();
    AnimatorBindings::SetGenericFloatValues(*s.bindings, s.Values());
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_TRUE(renderer->GetReceiveShadows());
    const int32_t g = s.Slot(glossiness.attribute, kFloatType);
    ASSERT_GE(g, 0);
    const MaterialPropertyBlock* block = renderer->GetPropertyBlockPtr();
    ASSERT_NE(block, nullptr) << "the value goes into the renderer's own property block";
    ASSERT_NE(block->GetFloat(glossinessName.index), nullptr);
    EXPECT_NEAR(*block->GetFloat(glossinessName.index), 0.75f, 1e-5f);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), m.ID(0)) << "the shared material is not touched";
}

TEST(AnimatorRendererBindings, WithoutAHierarchyASkinnedMeshIsPlacedAtItsRootBone)
{
    KinemorTestSupport::CountingAllocator allocator;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetRootBoneNameHash(ComputeCRC32("Hips/Spine")); // the avatar's node 2
    GameObject* body = nullptr;
    LayerScene s(RuntimeAvatar::kGeneric, {}, allocator, {"Hips", "Spine"}, true, [&](LayerScene& scene) {
        body = GameObject::Internal_CreateGameObject("Body");
        body->GetTransformPtr()->SetParent(scene.root->GetTransformPtr(), 0);
        SkinnedMeshRenderer* skin =
            static_cast<SkinnedMeshRenderer*>(AddComponentOfClass(*body, ClassID::SkinnedMeshRenderer));
        skin->SetMesh(mesh);
    });
    RuntimeAvatarSource avatar(RuntimeAvatar::kGeneric);
    AnimatorBindings::AvatarBindings* bindings =
        AnimatorBindings::CreateAvatarBindingsWithoutHierarchy(*s.root->GetTransformPtr(), *avatar.constant, allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->m_TransformCount, 0u);
    // Hips is a direct child naming node 1; Body is exposed through its mesh's root bone.
    ASSERT_EQ(bindings->m_ExposedCount, 2u);
    const AnimatorBindings::ExposedTransform* exposed = nullptr;
    for (uint32_t i = 0; i < bindings->m_ExposedCount; ++i)
        if (bindings->m_Exposed[i].m_Transform == body->GetTransformPtr())
            exposed = &bindings->m_Exposed[i];
    ASSERT_NE(exposed, nullptr);
    EXPECT_EQ(exposed->m_PoseIndex, 2);

    memory::ChainedAllocator poses(1024);
    SkeletonPose* pose = NewSkeletonPose(*avatar.constant->m_AvatarSkeleton.Get(), poses);
    pose->m_X.Get()[2].t = float4(1.0f, 2.0f, 3.0f, 0.0f);
    pose->m_X.Get()[2].q = float4(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    AnimatorBindings::SetExposedTransformsFromGlobalPose(*bindings, *pose);
    const Vector3f placed = body->GetTransformPtr()->GetPosition();
    EXPECT_NEAR(placed.x, 1.0f, 1e-5f);
    EXPECT_NEAR(placed.y, 2.0f, 1e-5f);
    EXPECT_NEAR(placed.z, 3.0f, 1e-5f);
    EXPECT_NEAR(body->GetTransformPtr()->GetRotation().y, 0.70710678f, 1e-5f);
    AnimatorBindings::DestroyAvatarBindings(bindings, allocator);
    DeleteObjectLocked(mesh);
}
} // namespace AnimatorRendererBindingTests
