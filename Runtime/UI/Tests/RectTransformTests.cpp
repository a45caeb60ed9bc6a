// The rect transform: layout inside the parent rectangle, the dimension messages, the sprite
// sizing step, re-parenting with the world pose kept, removal on deactivation, the stored form.

#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Sprite.h"

#include <random>

namespace
{
struct LayoutCase
{
    const char* name;
    bool parentHasRect;
    Rectf parentRect;  // when the parent has a rect transform: its size delta and centred pivot
    Vector2f anchorMin, anchorMax, sizeDelta, pivot, position;
    Vector3f expectedLocal;
    Rectf expectedRect;
};

const LayoutCase kLayoutCases[] = {
    {"fresh under a plain parent", false, Rectf(0, 0, 0, 0), Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f),
     Vector2f(100, 100), Vector2f(0.5f, 0.5f), Vector2f(0, 0), Vector3f(0, 0, 7), Rectf(-50, -50, 100, 100)},
    {"stretched over a 200 x 100 parent", true, Rectf(0, 0, 200, 100), Vector2f(0, 0), Vector2f(1, 1),
     Vector2f(0, 0), Vector2f(0.5f, 0.5f), Vector2f(0, 0), Vector3f(100, 50, 7), Rectf(-100, -50, 200, 100)},
    {"corner pivot, offset", true, Rectf(0, 0, 200, 100), Vector2f(0, 0), Vector2f(0, 0), Vector2f(20, 10),
     Vector2f(0, 0), Vector2f(5, 6), Vector3f(5, 6, 7), Rectf(0, 0, 20, 10)},
};
} // namespace

class RectTransformTest : public UITest
{
};

TEST_F(RectTransformTest, LayoutEdgeCases)
{
    for (const LayoutCase& c : kLayoutCases)
    {
        SCOPED_TRACE(c.name);
        GameObject* parent = MakeUIObject("Parent", nullptr, c.parentHasRect);
        if (c.parentHasRect)
        {
            // The parent's own rect: (0, 0) at its lower-left corner is its pivot shifted.
            UI::RectTransform* p = RectOf(parent);
            p->SetSizeDeltaRaw(Vector2f(c.parentRect.width, c.parentRect.height));
            p->SetPivotRaw(Vector2f(0, 0));
            p->UpdateRectAndNotify();
            ASSERT_EQ(p->GetRect(), c.parentRect);
        }
        GameObject* child = MakeUIObject("Child", parent, false);
        child->GetTransformPtr()->SetLocalPosition(Vector3f(3, 4, 7));
        UI::RectTransform* r = static_cast<UI::RectTransform*>(AddComponentOfClass(*child, ClassID::RectTransform));
        r->SetAnchorMinRaw(c.anchorMin);
        r->SetAnchorMaxRaw(c.anchorMax);
        r->SetSizeDeltaRaw(c.sizeDelta);
        r->SetPivotRaw(c.pivot);
        r->SetAnchoredPositionRaw(c.position);
        r->UpdateRectAndNotify();
        EXPECT_EQ(r->GetRect(), c.expectedRect);
        EXPECT_EQ(child->GetTransformPtr()->GetLocalPosition(), c.expectedLocal);
    }
}

TEST_F(RectTransformTest, ParentResizeRelaysOnlyChangedDescendantsAndNotifiesTheSubtree)
{
    GameObject* root = MakeUIObject("Root");
    UI::RectTransform* rootRect = RectOf(root);
    rootRect->SetSizeDeltaRaw(Vector2f(200, 100));
    rootRect->UpdateRectAndNotify();
    // stretch follows the parent; fixed keeps its own size at the centre; its child stretches.
    GameObject* stretch = MakeUIObject("Stretch", root);
    RectOf(stretch)->SetAnchorMinRaw(Vector2f(0, 0));
    RectOf(stretch)->SetAnchorMaxRaw(Vector2f(1, 1));
    RectOf(stretch)->SetSizeDeltaRaw(Vector2f(0, 0));
    RectOf(stretch)->UpdateRectAndNotify();
    GameObject* fixed = MakeUIObject("Fixed", root);
    RectOf(fixed)->UpdateRectAndNotify();
    GameObject* fixedChild = MakeUIObject("FixedChild", fixed);
    RectOf(fixedChild)->UpdateRectAndNotify();
    GameObject* plain = MakeUIObject("Plain", root, false);

    UITestClasses::WorldParticleCollider* listeners[] = {AddListener(root), AddListener(stretch), AddListener(fixed),
                                                 AddListener(fixedChild), AddListener(plain)};
    const Rectf fixedBefore = RectOf(fixed)->GetRect();
    const Vector3f fixedLocal = fixed->GetTransformPtr()->GetLocalPosition();

    rootRect->SetSizeDelta(Vector2f(300, 120));
    EXPECT_EQ(RectOf(stretch)->GetRect(), Rectf(-150, -60, 300, 120));
    EXPECT_EQ(RectOf(fixed)->GetRect(), fixedBefore);
    EXPECT_EQ(fixed->GetTransformPtr()->GetLocalPosition(), fixedLocal);
    for (UITestClasses::WorldParticleCollider* l : listeners)
        EXPECT_EQ(l->dimensionChanges, 1) << l->GetGameObject().GetName();

    // The same values again: nothing moves, nobody hears.
    rootRect->SetSizeDelta(Vector2f(300, 120));
    for (UITestClasses::WorldParticleCollider* l : listeners)
        EXPECT_EQ(l->dimensionChanges, 1) << l->GetGameObject().GetName();
}

TEST_F(RectTransformTest, SpriteRendererSizesTheRectFromTheSprite)
{
    struct Case
    {
        const char* name;
        bool withSprite;
        Vector2f pivotIn;
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    const Case cases[] = {
        {"64 x 32 pixels at 100 per unit", true, Vector2f(0.5f, 0.5f), Vector2f(0.64f, 0.32f), Vector2f(0.5f, 0.5f)},
        {"pivot at the lower-left corner", true, Vector2f(0, 0), Vector2f(0.64f, 0.32f), Vector2f(0, 0)},
        {"no sprite", false, Vector2f(0.5f, 0.5f), Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeUIObject("Sprite", nullptr, false);
        auto* spriteRenderer = static_cast<UITestClasses::SpriteRenderer*>(AddComponentOfClass(*go, ClassID::SpriteRenderer));
        if (c.withSprite)
        {
            Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemBaseObject, kCreateObjectDefault));
            created.push_back(sprite->GetInstanceID());
            sprite->Reset();
            sprite->Create(nullptr, Rectf(0, 0, 64, 32), c.pivotIn, 100.0f, 0, false, Vector4f(0, 0, 0, 0));
            spriteRenderer->sprite = PPtr<Sprite>(sprite);
        }
        UI::RectTransform* r = static_cast<UI::RectTransform*>(Object::Produce(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
        r->Reset();
        go->AddComponentInternal(*r);
        r->ResetAfterCreate();
        EXPECT_NEAR(r->GetSizeDelta().x, c.sizeDelta.x, 1e-6);
        EXPECT_NEAR(r->GetSizeDelta().y, c.sizeDelta.y, 1e-6);
        EXPECT_NEAR(r->GetPivot().x, c.pivot.x, 1e-5);
        EXPECT_NEAR(r->GetPivot().y, c.pivot.y, 1e-5);
    }
}

TEST_F(RectTransformTest, ReparentKeepsSizeAndWorldPositionForSeededHierarchies)
{
    std::mt19937 rng(90);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto randomize = [&](UI::RectTransform* r) {
        r->SetAnchorMinRaw(Vector2f(u(rng) * 0.5f, u(rng) * 0.5f));
        r->SetAnchorMaxRaw(Vector2f(0.5f + u(rng) * 0.5f, 0.5f + u(rng) * 0.5f));
        r->SetSizeDeltaRaw(Vector2f(u(rng) * 200 - 50, u(rng) * 200 - 50));
        r->SetPivotRaw(Vector2f(u(rng), u(rng)));
        r->SetAnchoredPosition(Vector2f(u(rng) * 100 - 50, u(rng) * 100 - 50));
    };
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(trial);
        GameObject* a = MakeUIObject("A");
        GameObject* b = MakeUIObject("B");
        GameObject* under = MakeUIObject("UnderA", a);
        GameObject* moved = MakeUIObject("Moved", under);
        for (GameObject* go : {a, b, under, moved})
        {
            go->GetTransformPtr()->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, u(rng) * 6.28f)));
            const float s = 0.5f + u(rng);
            go->GetTransformPtr()->SetLocalScale(Vector3f(s, s, 1));
            go->GetTransformPtr()->SetLocalPosition(Vector3f(u(rng) * 40 - 20, u(rng) * 40 - 20, u(rng) * 4));
            randomize(RectOf(go));
        }
        const Rectf before = RectOf(moved)->GetRect();
        const Vector3f world = moved->GetTransformPtr()->GetPosition();
        ASSERT_TRUE(moved->GetTransformPtr()->SetParent(trial % 3 == 2 ? nullptr : b->GetTransformPtr(),
                                                        Transform::kWorldPositionStays));
        const Rectf after = RectOf(moved)->GetRect();
        const Vector3f worldAfter = moved->GetTransformPtr()->GetPosition();
        EXPECT_NEAR(after.width, before.width, 1e-4);
        EXPECT_NEAR(after.height, before.height, 1e-4);
        EXPECT_NEAR(worldAfter.x, world.x, 1e-4 * (1 + std::fabs(world.x)));
        EXPECT_NEAR(worldAfter.y, world.y, 1e-4 * (1 + std::fabs(world.y)));
        EXPECT_NEAR(worldAfter.z, world.z, 1e-4 * (1 + std::fabs(world.z)));
        for (GameObject* go : {moved, under, b, a})
            DestroyGameObjectHierarchy(*go);
        gameObjects.clear();
    }
}

TEST_F(RectTransformTest, RemovedMessageReachesTheSubtreeOnlyForOperationTwo)
{
    GameObject* root = MakeUIObject("Root");
    GameObject* child = MakeUIObject("Child", root);
    UITestClasses::WorldParticleCollider* l[] = {AddListener(root), AddListener(child)};
    for (int operation : {0, 1, 3})
        RectOf(root)->Deactivate(operation);
    EXPECT_EQ(l[0]->removals + l[1]->removals, 0);
    RectOf(root)->Deactivate(2);
    EXPECT_EQ(l[0]->removals, 1);
    EXPECT_EQ(l[1]->removals, 1);
}

TEST_F(RectTransformTest, StoredFormIsTenFloatsAfterTheComponent)
{
    StoredBytes fixture;
    fixture.Ref(0, 0);
    const float values[10] = {0.25f, 0.5f, 0.75f, 1.0f, -3.5f, 4.0f, 120.0f, 80.0f, 0.1f, 0.9f};
    for (float v : values)
        fixture.F32(v);
    ScopedObjectForTest holder(Object::Produce(ClassID::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
    UI::RectTransform& r = *static_cast<UI::RectTransform*>(holder.Get());
    BinaryReadTransfer reader(fixture.data.data(), fixture.data.size());
    r.TransferRead(reader);
    ASSERT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(r.GetAnchorMin(), Vector2f(0.25f, 0.5f));
    EXPECT_EQ(r.GetAnchorMax(), Vector2f(0.75f, 1.0f));
    EXPECT_EQ(r.GetAnchoredPosition(), Vector2f(-3.5f, 4.0f));
    EXPECT_EQ(r.GetSizeDelta(), Vector2f(120, 80));
    EXPECT_EQ(r.GetPivot(), Vector2f(0.1f, 0.9f));
    EXPECT_EQ(r.GetCachedRect(), Rectf(0, 0, 0, 0)) << "the cached rect is not stored";
    BinaryWriteTransfer writer;
    r.TransferWrite(writer);
    EXPECT_EQ(writer.GetBuffer(), fixture.data);
}
