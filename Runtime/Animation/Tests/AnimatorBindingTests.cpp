// The hash-keyed curve binding of the animator over the same scene: special classes, native
// field caches (contents, hashes, order, lookups), the five registered bindings by custom type,
// writes and reads by kind, and bindings read from damaged files.

#include "Runtime/Animation/Tests/BindingTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Renderers/BlendshapePropertyBinding.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"

#include <zlib.h>

#include <algorithm>
#include <set>

namespace
{
uint32_t ZlibCrc(const std::string& text)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

GenericBinding FieldBinding(int classID, const char* attribute, uint32_t path = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = ComputeBindingHash(attribute);
    binding.classID = uint16_t(classID);
    return binding;
}

// The binding a registered custom binding generates for the attribute.
GenericBinding CustomBinding(int classID, int customType, const char* attribute, bool pptr)
{
    GenericBinding binding;
    IAnimationBinding* custom = GetAnimationBindingRegistry().FindBinding(classID, customType);
    EXPECT_NE(custom, nullptr) << classID << " " << customType;
    if (custom)
        EXPECT_TRUE(custom->GenerateBinding(attribute, pptr, binding)) << attribute;
    binding.classID = uint16_t(classID);
    binding.customType = uint8_t(customType);
    binding.isPPtrCurve = pptr;
    return binding;
}
} // namespace

TEST_F(BindingTest, SpecialClassesBindWithoutAField)
{
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    AnimatorBoundCurve bound;
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(95, "anything"), RootTransform(), bound), 100002);
    EXPECT_EQ(bound.kind, 0);
    EXPECT_EQ(bound.targetObject, nullptr);

    Transform& handTransform = *hand->GetTransformPtr();
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(1, "m_IsActive", ComputeBindingHash("Arm/Hand")), handTransform, bound), 100001);
    EXPECT_EQ(bound.kind, AnimatorBoundCurve::kGameObjectActive);
    EXPECT_EQ(bound.targetObject, hand);
    bound.SetFloatValue(0.001f);
    EXPECT_FALSE(hand->IsSelfActive());
    EXPECT_EQ(bound.GetFloatValue(), 0.0f);
    bound.SetFloatValue(-0.0011f);
    EXPECT_TRUE(hand->IsSelfActive());
    EXPECT_EQ(bound.GetFloatValue(), 1.0f);

    // The animator's own object (path 0) and other attributes of class 1 do not bind.
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(1, "m_IsActive", 0), RootTransform(), bound), -1);
    EXPECT_EQ(bound.kind, 0);
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(1, "m_Layer", 7), handTransform, bound), -1);
    EXPECT_EQ(registry.GetIsActiveHash(), ZlibCrc("m_IsActive"));
}

TEST_F(BindingTest, NativeCachesHoldTheFloatAndBoolFieldsByPathHash)
{
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    AnimatorBoundCurve bound;
    ASSERT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::OffMeshLink, "m_Speed"), RootTransform(), bound), 100002);
    const FieldBindingCache* cache = registry.GetNativeFieldCache(ClassID::OffMeshLink);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->classID, ClassID::OffMeshLink);
    EXPECT_EQ(cache->managedClass, nullptr);

    const std::map<std::string, std::pair<const void*, int>> expected = {
        {"m_Enabled", {nullptr, 6}},
        {"m_Speed", {&probe->m_Speed, 5}},
        {"m_Open", {&probe->m_Open, 6}},
        {"m_Flag", {&probe->m_Flag, 6}},
        {"m_Offset.x", {&probe->m_Offset.x, 5}},
        {"m_Offset.y", {&probe->m_Offset.y, 5}},
        {"m_Offset.z", {&probe->m_Offset.z, 5}},
    };
    ASSERT_EQ(cache->count, int(expected.size()));
    for (int i = 1; i < cache->count; ++i)
        EXPECT_LT(cache->GetEntries()[i - 1].hash, cache->GetEntries()[i].hash) << "sorted by hash";
    for (const auto& field : expected)
    {
        const FieldBindingCache::Entry* entry = cache->Find(ZlibCrc(field.first));
        ASSERT_NE(entry, nullptr) << field.first;
        EXPECT_EQ(entry->kind, field.second.second) << field.first;
        if (field.second.first)
            EXPECT_EQ(reinterpret_cast<const char*>(probe) + entry->offset, field.second.first) << field.first;
    }

    const struct
    {
        const char* attribute;
        int code;
        const void* target;
    } lookups[] = {
        {"m_Speed", 100002, &probe->m_Speed},   {"m_Open", 100001, &probe->m_Open},
        {"m_Flag", 100001, &probe->m_Flag},     {"m_Offset.y", 100002, &probe->m_Offset.y},
        {"m_Hidden", -1, nullptr},              {"m_Count", -1, nullptr},
        {"m_Lanes", -1, nullptr},               {"m_Outside", -1, nullptr},
        {"m_Offset", -1, nullptr},              {"", -1, nullptr},
    };
    for (const auto& c : lookups)
    {
        EXPECT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::OffMeshLink, c.attribute), RootTransform(), bound), c.code)
            << c.attribute;
        EXPECT_EQ(bound.target, c.target) << c.attribute;
        EXPECT_EQ(bound.kind, c.code == -1 ? 0 : c.code == 100001 ? 6 : 5) << c.attribute;
        if (c.code != -1)
            EXPECT_EQ(bound.targetObject, probe) << c.attribute;
    }
    // A binding by a base class reaches the first derived component and its own class's cache.
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::Behaviour, "m_Speed"), RootTransform(), bound), 100002);
    EXPECT_EQ(bound.target, &probe->m_Speed);
    // Each component class has a cache of its own: a field of the sprite renderer, bound through
    // the renderer base, is not looked up at the sprite's offset in a mesh renderer.
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::Renderer, "m_Color.g"), *hand->GetTransformPtr(), bound), 100002);
    EXPECT_EQ(bound.target, &sprite->GetColor().g);
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::Renderer, "m_Color.g"), *arm->GetTransformPtr(), bound), -1);
    EXPECT_EQ(bound.target, nullptr);
    // Transforms have their pose floats by path.
    EXPECT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::Transform, "m_LocalPosition.y"), RootTransform(), bound), 100002);
    EXPECT_EQ(bound.target, &RootTransform().GetLocalPosition().y);
}

TEST_F(BindingTest, BoundFieldsAreWrittenAndReadByKind)
{
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    AnimatorBoundCurve speed, open, flag;
    ASSERT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::OffMeshLink, "m_Speed"), RootTransform(), speed), 100002);
    ASSERT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::OffMeshLink, "m_Open"), RootTransform(), open), 100001);
    ASSERT_EQ(registry.BindFloatCurve(FieldBinding(ClassID::OffMeshLink, "m_Flag"), RootTransform(), flag), 100001);
    speed.SetFloatValue(-2.5f);
    EXPECT_EQ(probe->m_Speed, -2.5f);
    EXPECT_EQ(speed.GetFloatValue(), -2.5f);
    const struct
    {
        float value;
        bool expected;
    } cases[] = {{0.0011f, true}, {-0.0011f, true}, {0.001f, false}, {0.0f, false}};
    for (const auto& c : cases)
    {
        open.SetFloatValue(c.value);
        flag.SetFloatValue(c.value);
        EXPECT_EQ(probe->m_Open, c.expected) << c.value;
        EXPECT_EQ(probe->m_Flag, c.expected ? 1 : 0) << c.value;
        EXPECT_EQ(open.GetFloatValue(), c.expected ? 1.0f : 0.0f) << c.value;
    }
    // An unbound curve writes nothing and reads 0.
    AnimatorBoundCurve unbound;
    unbound.SetFloatValue(1.0f);
    EXPECT_EQ(unbound.GetFloatValue(), 0.0f);
}

TEST_F(BindingTest, EachRegisteredBindingIsReachedByItsCustomType)
{
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    std::set<std::pair<int, int>> registered;
    for (const AnimationBindingRegistry::Registration& r : registry.GetRegistrations())
        registered.insert({r.classID, r.customType});
    for (const std::pair<int, int>& expected : {std::pair<int, int>{137, 20}, {25, 21}, {25, 22}, {212, 23}, {114, 24}})
    {
        EXPECT_EQ(registered.count(expected), 1u) << expected.first << " " << expected.second;
        EXPECT_EQ(registry.GetBindingOfType(expected.second), registry.FindBinding(expected.first, expected.second));
    }
    EXPECT_NE(dynamic_cast<BlendshapePropertyBinding*>(registry.GetBindingOfType(20)), nullptr);
    EXPECT_EQ(registry.GetBindingOfType(24), GetMonoBehaviourPropertyBinding());

    // 20: a blend shape weight, float.
    AnimatorBoundCurve shape;
    ASSERT_EQ(registry.BindFloatCurve(CustomBinding(137, 20, "blendShape.Blink", false), *skin->GetTransformPtr(), shape), 100002);
    EXPECT_EQ(shape.kind, 20);
    EXPECT_EQ(shape.customBinding, registry.GetBindingOfType(20));
    EXPECT_EQ(shape.targetObject, skinned.renderer);
    shape.SetFloatValue(30.0f);
    EXPECT_FLOAT_EQ(skinned.renderer->GetBlendShapeWeight(1), 30.0f);
    EXPECT_FLOAT_EQ(shape.GetFloatValue(), 30.0f);

    // 21: a material slot, object reference; the renderer of the game object as class 25.
    AnimatorBoundCurve slot;
    ASSERT_EQ(registry.BindPPtrCurve(CustomBinding(25, 21, "m_Materials.Array.data[1]", true), *arm->GetTransformPtr(), slot),
              ClassID::Material);
    EXPECT_EQ(slot.targetObject, armRenderer);
    slot.SetPPtrValue(materials[0]->GetInstanceID());
    EXPECT_EQ(armRenderer->GetMaterial(1).GetInstanceID(), materials[0]->GetInstanceID());
    EXPECT_EQ(slot.GetPPtrValue(), materials[0]->GetInstanceID());
    EXPECT_EQ(armRenderer->GetMaterial(0).GetInstanceID(), materials[0]->GetInstanceID());

    // 22: a material property, float.
    AnimatorBoundCurve value;
    ASSERT_EQ(registry.BindFloatCurve(CustomBinding(25, 22, "material._Glossiness", false), *arm->GetTransformPtr(), value), 100002);
    value.SetFloatValue(6.0f);
    EXPECT_FLOAT_EQ(value.GetFloatValue(), 6.0f);

    // 23: the sprite, object reference.
    AnimatorBoundCurve spriteCurve;
    EXPECT_EQ(registry.BindPPtrCurve(CustomBinding(212, 23, "m_Sprite", true), *hand->GetTransformPtr(), spriteCurve),
              ClassID::Sprite);
    EXPECT_EQ(spriteCurve.targetObject, sprite);

    // No component of the class on the game object: nothing binds.
    EXPECT_EQ(registry.BindFloatCurve(CustomBinding(137, 20, "blendShape.Blink", false), RootTransform(), shape), -1);
    EXPECT_EQ(shape.kind, 0);
    // Object references bind through custom types only.
    EXPECT_EQ(registry.BindPPtrCurve(FieldBinding(ClassID::OffMeshLink, "m_Material"), RootTransform(), slot), -1);
}

TEST_F(BindingTest, BindingsFromDamagedFilesStayUnbound)
{
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    GenericBinding unregistered = FieldBinding(ClassID::OffMeshLink, "m_Speed");
    unregistered.customType = 5;
    GenericBinding outOfTable = unregistered;
    outOfTable.customType = 25;
    GenericBinding fromFile = unregistered;
    fromFile.customType = 200;
    GenericBinding pptrFromFile = fromFile;
    pptrFromFile.isPPtrCurve = 1;
    const GenericBinding classBeyond = FieldBinding(60000, "m_Speed");
    const GenericBinding classAtTableEnd = FieldBinding(236, "m_Speed");
    GenericBinding unknownScript = FieldBinding(ClassID::MonoBehaviour, "m_Speed");
    unknownScript.script = PPtr<Object>(probe->GetInstanceID()); // not a script asset
    const GenericBinding* cases[] = {&unregistered, &outOfTable, &fromFile, &classBeyond, &classAtTableEnd, &unknownScript};
    for (const GenericBinding* binding : cases)
    {
        AnimatorBoundCurve bound;
        bound.kind = 9;
        EXPECT_EQ(registry.BindFloatCurve(*binding, RootTransform(), bound), -1) << binding->classID << " " << int(binding->customType);
        EXPECT_EQ(bound.kind, 0);
        EXPECT_EQ(bound.target, nullptr);
    }
    AnimatorBoundCurve bound;
    EXPECT_EQ(registry.BindPPtrCurve(pptrFromFile, RootTransform(), bound), -1);
    EXPECT_EQ(registry.GetNativeFieldCache(236), nullptr);

    // Registrations beyond the type table are refused rather than kept out of reach.
    IAnimationBinding* shapes = registry.GetBindingOfType(20);
    registry.RegisterBinding(137, 25, shapes);
    registry.RegisterBinding(137, -1, shapes);
    EXPECT_EQ(registry.FindBinding(137, 25), nullptr);
    EXPECT_EQ(registry.FindBinding(137, -1), nullptr);
    EXPECT_EQ(registry.FindBinding(25, 20), nullptr) << "registered under another class";
}

TEST(AnimationBindingHash, IsZlibsCrc)
{
    InitPathHashTable();
    InitPathHashTable();
    for (const char* text : {"m_IsActive", "Arm/Hand", "blendShape.Blink", "a", "\xff\x80 x"})
        EXPECT_EQ(ComputeBindingHash(text), ZlibCrc(text)) << text;
    EXPECT_EQ(ComputeBindingHash(""), 0u);
    const std::string big(100000, 'q');
    EXPECT_EQ(ComputeBindingHash(big), ZlibCrc(big));
}
