// The string-keyed curve binding over a small scene: what each curve name binds to, the writes by
// kind (bool threshold, material index refusal, the renderer's own material instance), binding a
// whole lookup (animated flags, change mask, affected transforms), compaction, and sampling a
// clip onto the hierarchy.

#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"

#include "Runtime/Animation/AnimationWrap.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"

#include <functional>

using BindingTestClasses::OffMeshLink;

namespace
{
struct TargetCase
{
    const char* path;
    int classID;
    std::string attribute;
    uint32_t kind;          // 0: does not bind
    int component;          // kinds 11-13; the blend shape index for kind 7
    int materialIndex;      // kinds 11-13
    const char* property;   // kinds 11-13: the property whose ID the word holds
};

std::string Describe(const TargetCase& c)
{
    return std::string("\"") + c.path + "\", " + std::to_string(c.classID) + ", \"" + c.attribute.substr(0, 40) + "\"";
}
} // namespace

TEST_F(BindingTest, CurveNamesBindToTheirTargets)
{
    const TargetCase cases[] = {
        {"", 4, "m_LocalPosition", 1, 0, 0, nullptr},
        {"Arm/Hand", 4, "m_LocalRotation", 2, 0, 0, nullptr},
        {"Arm/Hand", 4, "m_LocalScale", 3, 0, 0, nullptr},
        {"Arm/Missing", 4, "m_LocalPosition", 0, 0, 0, nullptr},
        {"", 1, "m_IsActive", 8, 0, 0, nullptr},
        {"Arm", 21, "_Color.r", 12, 0, 0, "_Color"},
        {"Arm", 21, "_Color.red", 0, 0, 0, nullptr},
        {"Arm", 21, "_Color.green", 12, 1, 0, "_Color"},
        {"Arm", 21, "_Color.b", 12, 2, 0, "_Color"},
        {"Arm", 21, "_Color.a", 12, 3, 0, "_Color"},
        {"Arm", 21, "_Color.w", 12, 3, 0, "_Color"},
        {"Arm", 21, "_Color.x", 12, 0, 0, "_Color"},
        {"Arm", 21, "_Color.zeta", 12, 2, 0, "_Color"},
        {"Arm", 21, "[1]._Color.a", 12, 3, 1, "_Color"},
        {"Arm", 21, "[2]._Color.a", 12, 3, 2, "_Color"},
        {"Arm", 21, "_Color", 11, 0, 0, "_Color"},
        {"Arm", 21, "_Glossiness", 11, 0, 0, "_Glossiness"},
        {"Arm", 21, "_MainTex.scale.y", 13, 1, 0, "_MainTex"},
        {"Arm", 21, "_MainTex.scale.x", 13, 0, 0, "_MainTex"},
        {"Arm", 21, "_MainTex.offset.x", 13, 2, 0, "_MainTex"},
        {"Arm", 21, "_MainTex.offset.y", 13, 3, 0, "_MainTex"},
        {"Arm", 21, "_Color.q", 0, 0, 0, nullptr},
        {"Arm", 21, "_Color.", 0, 0, 0, nullptr},
        {"Arm", 21, "[2_Color", 0, 0, 0, nullptr},
        {"Arm", 21, "[", 0, 0, 0, nullptr},
        {"Arm", 21, "", 0, 0, 0, nullptr},
        {"Arm", 21, "[99999999999]._Color.a", 12, 3, 2147483647, "_Color"},
        {"Arm/Hand", 21, "_Color", 11, 0, 0, "_Color"}, // the sprite renderer is a renderer too
        {"Hand", 21, "_Color", 0, 0, 0, nullptr},        // paths start below the root
        {"", 21, "_Color", 0, 0, 0, nullptr},        // no renderer on the root
        {"Skin", 137, "blendShape.Blink", 7, 1, 0, nullptr},
        {"Skin", 137, "blendShape.Smile", 7, 0, 0, nullptr},
        {"Skin", 137, "blendShape.Frown", 0, 0, 0, nullptr},
        {"Skin", 137, "blendShape.", 0, 0, 0, nullptr},
        {"", 191, "m_Speed", 5, 0, 0, nullptr},
        {"", 191, "m_Open", 6, 0, 0, nullptr},
        {"", 191, "m_Flag", 6, 0, 0, nullptr},
        {"", 191, "m_Count", 0, 0, 0, nullptr},
        {"", 191, "m_Hidden", 5, 0, 0, nullptr},  // the legacy front end binds fields the animator may not
        {"", 191, "m_Offset.y", 5, 0, 0, nullptr},
        {"", 191, "m_Offset", 0, 0, 0, nullptr},
        {"", 191, "m_Offset.", 0, 0, 0, nullptr},
        {"", 191, "m_Lanes", 0, 0, 0, nullptr},
        {"", 191, "m_Material", 9, 0, 0, nullptr},
        {"", 191, "m_Sprite", 10, 0, 0, nullptr},
        {"", 191, "m_Outside", 0, 0, 0, nullptr},
        {"", 191, "", 0, 0, 0, nullptr},
        {"", 191, std::string(10000, 'm'), 0, 0, 0, nullptr},
        {"Arm", 191, "m_Speed", 0, 0, 0, nullptr},     // no such component there
        {"", 4, "m_LocalPosition.x", 5, 0, 0, nullptr}, // other transform fields by type tree
        {"Arm/Hand", 25, "m_Color.a", 5, 0, 0, nullptr}, // the sprite renderer's own field ...
        {"Arm", 25, "m_Color.a", 0, 0, 0, nullptr},      // ... is no field of the mesh renderer
    };
    GenericAnimationBinding& binding = GetGenericBindingCache();
    for (const TargetCase& c : cases)
    {
        BoundCurve bound;
        const bool binds = binding.BindCurveToTarget(CurveID(c.path, c.classID, c.attribute.c_str(), nullptr), RootTransform(), bound);
        ASSERT_EQ(binds, c.kind != 0) << Describe(c);
        if (!binds)
            continue;
        EXPECT_EQ(bound.GetKind(), c.kind) << Describe(c);
        EXPECT_EQ(bound.targetInstanceID, bound.targetObject->GetInstanceID()) << Describe(c);
        if (c.kind >= 11)
        {
            EXPECT_EQ(bound.GetComponent(), c.component) << Describe(c);
            EXPECT_EQ(bound.materialIndex, c.materialIndex) << Describe(c);
            EXPECT_EQ(bound.GetPropertyID(), FastPropertyName(c.property).index) << Describe(c);
            EXPECT_TRUE(bound.targetObject->IsDerivedFromClassID(ClassID::Renderer)) << Describe(c);
        }
        if (c.kind == 7)
        {
            EXPECT_EQ(bound.GetBlendShapeIndex(), c.component) << Describe(c);
            EXPECT_EQ(bound.targetObject, skinned.renderer);
        }
    }
}

TEST_F(BindingTest, BoundTargetsAreTheFieldsThemselves)
{
    GenericAnimationBinding& binding = GetGenericBindingCache();
    Transform& handTransform = *hand->GetTransformPtr();
    const struct
    {
        const char* path;
        int classID;
        const char* attribute;
        const void* expected;
        Object* object;
    } cases[] = {
        {"", 4, "m_LocalPosition", &RootTransform().GetLocalPosition(), &RootTransform()},
        {"Arm/Hand", 4, "m_LocalRotation", &handTransform.GetLocalRotation(), &handTransform},
        {"Arm/Hand", 4, "m_LocalScale", &handTransform.GetLocalScale(), &handTransform},
        {"", 1, "m_IsActive", root, root},
        {"", 191, "m_Speed", &probe->m_Speed, probe},
        {"", 191, "m_Flag", &probe->m_Flag, probe},
        {"", 191, "m_Offset.z", &probe->m_Offset.z, probe},
        {"", 191, "m_Sprite", &probe->m_Sprite, probe},
    };
    for (const auto& c : cases)
    {
        BoundCurve bound;
        ASSERT_TRUE(binding.BindCurveToTarget(CurveID(c.path, c.classID, c.attribute, nullptr), RootTransform(), bound))
            << c.attribute;
        EXPECT_EQ(bound.GetTargetAddress(), c.expected) << c.attribute;
        EXPECT_EQ(bound.targetObject, c.object) << c.attribute;
    }
    // The probe's tree was generated once and serves the next binding of its class.
    const size_t trees = binding.GetCachedTreeCount();
    BoundCurve again;
    ASSERT_TRUE(binding.BindCurveToTarget(CurveID("", 191, "m_Open", nullptr), RootTransform(), again));
    EXPECT_EQ(again.GetTargetAddress(), &probe->m_Open);
    EXPECT_EQ(binding.GetCachedTreeCount(), trees);
}

TEST_F(BindingTest, BoolFieldsTakeTheThresholdAndFloatFieldsTheValue)
{
    GenericAnimationBinding& binding = GetGenericBindingCache();
    BoundCurve open, flag, speed;
    ASSERT_TRUE(binding.BindCurveToTarget(CurveID("", 191, "m_Open", nullptr), RootTransform(), open));
    ASSERT_TRUE(binding.BindCurveToTarget(CurveID("", 191, "m_Flag", nullptr), RootTransform(), flag));
    ASSERT_TRUE(binding.BindCurveToTarget(CurveID("", 191, "m_Speed", nullptr), RootTransform(), speed));
    const struct
    {
        float value;
        bool expected;
    } cases[] = {{0.0011f, true}, {-0.0011f, true}, {0.001f, false}, {-0.001f, false}, {0.0f, false}, {5.0f, true}};
    for (const auto& c : cases)
    {
        probe->m_Open = !c.expected;
        probe->m_Flag = c.expected ? 0 : 7;
        EXPECT_TRUE(BoundCurve::SetFloatValue(open, c.value));
        EXPECT_TRUE(BoundCurve::SetFloatValue(flag, c.value));
        EXPECT_EQ(probe->m_Open, c.expected) << c.value;
        EXPECT_EQ(probe->m_Flag, c.expected ? 1 : 0) << c.value;
    }
    EXPECT_TRUE(BoundCurve::SetFloatValue(speed, 0.75f));
    EXPECT_EQ(probe->m_Speed, 0.75f);

    probe->afterLoadModes.clear();
    BoundCurve::DidModify(speed);
    EXPECT_EQ(probe->afterLoadModes, std::vector<int>{kAwakeAnimation});
}

TEST_F(BindingTest, WritesByKindReachTheirTargetsOrAnswerFalse)
{
    GenericAnimationBinding& binding = GetGenericBindingCache();
    auto bind = [&](const char* path, int classID, const char* attribute) {
        BoundCurve bound;
        EXPECT_TRUE(binding.BindCurveToTarget(CurveID(path, classID, attribute, nullptr), RootTransform(), bound)) << attribute;
        return bound;
    };

    // Blend shape weights and the active flag.
    EXPECT_TRUE(BoundCurve::SetFloatValue(bind("Skin", 137, "blendShape.Blink"), 40.0f));
    EXPECT_FLOAT_EQ(skinned.renderer->GetBlendShapeWeight(1), 40.0f);
    EXPECT_FLOAT_EQ(skinned.renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_TRUE(BoundCurve::SetFloatValue(bind("Arm", 1, "m_IsActive"), 0.0f));
    EXPECT_FALSE(arm->IsSelfActive());
    EXPECT_TRUE(BoundCurve::SetFloatValue(bind("Arm", 1, "m_IsActive"), -1.0f));
    EXPECT_TRUE(arm->IsSelfActive());

    // Material properties go into the renderer's own instance; the shared material stays.
    const ColorRGBA sharedColor = materials[1]->GetColor(FastPropertyName("_Color"));
    EXPECT_TRUE(BoundCurve::SetFloatValue(bind("Arm", 21, "[1]._Color.g"), 0.125f));
    Material* own = armRenderer->GetMaterial(1).Get();
    ASSERT_NE(own, materials[1]);
    EXPECT_FLOAT_EQ(own->GetColor(FastPropertyName("_Color")).g, 0.125f);
    EXPECT_FLOAT_EQ(materials[1]->GetColor(FastPropertyName("_Color")).g, sharedColor.g);
    EXPECT_EQ(armRenderer->GetMaterial(0).Get(), materials[0]);

    EXPECT_TRUE(BoundCurve::SetFloatValue(bind("Arm", 21, "_Glossiness"), 9.0f));
    EXPECT_FLOAT_EQ(armRenderer->GetMaterial(0).Get()->GetFloat(FastPropertyName("_Glossiness")), 9.0f);
    EXPECT_FLOAT_EQ(materials[0]->GetFloat(FastPropertyName("_Glossiness")), 3.0f);
    EXPECT_TRUE(BoundCurve::SetFloatValue(bind("Arm", 21, "_MainTex.offset.y"), 0.5f));
    EXPECT_FLOAT_EQ(armRenderer->GetMaterial(0).Get()->Internal_GetTextureOffset(FastPropertyName("_MainTex")).y, 0.5f);

    // Material indices at or beyond the count write nothing; the count does not grow.
    for (const char* attribute : {"[2]._Color.a", "[99999999999]._Color.a"})
    {
        EXPECT_FALSE(BoundCurve::SetFloatValue(bind("Arm", 21, attribute), 1.0f)) << attribute;
        EXPECT_EQ(armRenderer->GetMaterialCount(), 2) << attribute;
    }

    // Object references are recognised but never written as floats; neither is an unbound curve.
    probe->m_Material = PPtr<Material>(materials[0]->GetInstanceID());
    EXPECT_FALSE(BoundCurve::SetFloatValue(bind("", 191, "m_Material"), 1.0f));
    EXPECT_EQ(probe->m_Material.GetInstanceID(), materials[0]->GetInstanceID());
    EXPECT_FALSE(BoundCurve::SetFloatValue(BoundCurve(), 1.0f));
}

TEST_F(BindingTest, BindingALookupMarksTheAnimatedTransformsAndCollectsTheTopmost)
{
    CurveIDLookup lookup;
    const CurveID ids[] = {
        CurveID("Arm", 4, "m_LocalRotation", nullptr),      CurveID("Arm/Hand", 4, "m_LocalPosition", nullptr),
        CurveID("Skin", 4, "m_LocalScale", nullptr),        CurveID("Arm/Missing", 4, "m_LocalPosition", nullptr),
        CurveID("", 191, "m_Speed", nullptr),               CurveID("Skin", 137, "blendShape.Frown", nullptr),
    };
    for (const CurveID& id : ids)
        lookup.Insert(id);
    // A stale flag from an earlier binding is cleared.
    RootTransform().SetAnimated(true);
    std::vector<BoundCurve> bound;
    std::vector<Transform*> affected;
    const int mask = GetGenericBindingCache().BindCurves(lookup, RootTransform(), bound, affected);

    EXPECT_EQ(mask, kRotationChanged | kPositionChanged | kScaleChanged);
    ASSERT_EQ(bound.size(), 6u);
    const uint32_t kinds[] = {2, 1, 3, 0, 5, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bound[lookup.Find(ids[i])].GetKind(), kinds[i]) << i;
    EXPECT_FALSE(RootTransform().IsAnimated());
    EXPECT_TRUE(arm->GetTransformPtr()->IsAnimated());
    EXPECT_TRUE(hand->GetTransformPtr()->IsAnimated());
    EXPECT_TRUE(skin->GetTransformPtr()->IsAnimated());
    EXPECT_EQ(affected, (std::vector<Transform*>{arm->GetTransformPtr(), skin->GetTransformPtr()}));

    // Only a root curve: the root alone is affected, its children are not listed.
    CurveIDLookup rootOnly;
    rootOnly.Insert(CurveID("", 4, "m_LocalPosition", nullptr));
    rootOnly.Insert(CurveID("Arm", 4, "m_LocalPosition", nullptr));
    EXPECT_EQ(GetGenericBindingCache().BindCurves(rootOnly, RootTransform(), bound, affected), kPositionChanged);
    EXPECT_EQ(affected, std::vector<Transform*>{&RootTransform()});
    EXPECT_FALSE(hand->GetTransformPtr()->IsAnimated());
    EXPECT_FALSE(skin->GetTransformPtr()->IsAnimated());
}

TEST_F(BindingTest, CompactingMovesTheBoundCurvesToTheFront)
{
    CurveIDLookup lookup;
    const CurveID ids[] = {
        CurveID("Arm/Missing", 4, "m_LocalPosition", nullptr), CurveID("Arm", 4, "m_LocalRotation", nullptr),
        CurveID("", 191, "m_Nothing", nullptr),               CurveID("", 191, "m_Speed", nullptr),
        CurveID("Skin", 4, "m_LocalScale", nullptr),
    };
    for (const CurveID& id : ids)
        lookup.Insert(id);
    std::vector<BoundCurve> bound;
    std::vector<Transform*> affected;
    GetGenericBindingCache().BindCurves(lookup, RootTransform(), bound, affected);
    std::vector<BoundCurve> unchanged = bound;
    CompactBoundCurves(lookup, unchanged);
    EXPECT_EQ(unchanged.size(), 5u) << "nothing happens while every entry is live";

    for (const CurveID& id : ids)
        if (bound[lookup.Find(id)].GetKind() == BoundCurve::kUnbound)
            lookup.Erase(id);
    CompactBoundCurves(lookup, bound);
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(lookup.Find(ids[1]), 0);
    EXPECT_EQ(lookup.Find(ids[3]), 1);
    EXPECT_EQ(lookup.Find(ids[4]), 2);
    EXPECT_EQ(bound[0].GetKind(), 2u);
    EXPECT_EQ(bound[1].GetTargetAddress(), &probe->m_Speed);
    EXPECT_EQ(bound[2].GetKind(), 3u);

    for (const CurveID& id : ids)
        lookup.Erase(id);
    CompactBoundCurves(lookup, bound);
    EXPECT_TRUE(bound.empty());
}

TEST_F(BindingTest, SamplingAClipWritesTheHierarchyAtTheWrappedTime)
{
    ScopedClip clip;
    QuaternionCurve turn, vanishing;
    turn.path = "Arm";
    const Quaternionf half = Normalize(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
    turn.curve = RotationCurve({{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)}});
    vanishing.path = "Arm/Hand";
    vanishing.curve = RotationCurve({{0.0f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 0, 0, -1)}});
    clip->GetRotationCurves() = {turn, vanishing};
    Vector3Curve move, lonely;
    move.path = "";
    move.curve.AddKey(AnimationCurveVec3::Key(0, Vector3f(0, 0, 0)));
    move.curve.AddKey(AnimationCurveVec3::Key(1, Vector3f(2, 4, 6)));
    lonely.path = "Skin";
    lonely.curve.AddKey(AnimationCurveVec3::Key(0, Vector3f(9, 9, 9)));
    clip->GetPositionCurves() = {move, lonely};
    FloatCurve speed, once;
    speed.classID = 191;
    speed.attribute = "m_Speed";
    speed.curve = LinearCurve({{0, 0}, {1, 10}});
    once.classID = 191;
    once.attribute = "m_Offset.x";
    once.curve = LinearCurve({{0, 3}});
    clip->GetFloatCurves() = {speed, once};

    hand->GetTransformPtr()->SetLocalRotation(half);
    probe->afterLoadModes.clear();
    // 2.5 wraps to 0.5 in a loop over the range 0 .. 1.
    SampleAnimation(*root, *clip, 2.5f, kWrapLoop);

    const Quaternionf armRotation = arm->GetTransformPtr()->GetLocalRotation();
    EXPECT_NEAR(armRotation.y, half.y, 1e-4f);
    EXPECT_NEAR(armRotation.w, half.w, 1e-4f);
    EXPECT_NEAR(Magnitude(armRotation), 1.0f, 1e-5f);
    const Quaternionf handRotation = hand->GetTransformPtr()->GetLocalRotation();
    EXPECT_EQ(handRotation.x, 0.0f);
    EXPECT_EQ(handRotation.y, 0.0f);
    EXPECT_EQ(handRotation.z, 0.0f);
    EXPECT_EQ(handRotation.w, 1.0f) << "a rotation sampled shorter than 1e-5 is the identity";
    const Vector3f position = RootTransform().GetLocalPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
    EXPECT_EQ(skin->GetTransformPtr()->GetLocalPosition().x, 0.0f) << "one-key curves write nothing";
    EXPECT_NEAR(RootTransform().GetPosition().y, 2.0f, 1e-5f) << "the write reached the world pose";
    EXPECT_NEAR(probe->m_Speed, 5.0f, 1e-5f);
    EXPECT_EQ(probe->m_Offset.x, 0.0f);
    EXPECT_EQ(probe->afterLoadModes, std::vector<int>{kAwakeAnimation});
}
