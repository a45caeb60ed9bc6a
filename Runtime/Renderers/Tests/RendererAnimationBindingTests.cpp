// The renderer's curve bindings: the attribute table of both, material slots on object-reference
// curves, shader values written into the renderer's property block (created on first write, the
// shared material untouched), reads that fall back to the materials, interned-name lookup by
// hash, colour-space conversion and shape mismatches, and the registration under class 25.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Renderers/SpriteRenderer.h"

using RendererTestClasses::ClothRenderer;

namespace
{
const char kShader[] = "Shader \"Test/Animated\" {\n"
                       "Properties { _Color (\"Main\", Color) = (0.25, 0.5, 0.75, 1) _Glossiness (\"Gloss\", Float) = 3 }\n"
                       "SubShader { Pass { Color [_Color] } }\n"
                       "}\n";
const char kOtherShader[] = "Shader \"Test/Plain\" {\n"
                            "Properties { _Other (\"Other\", Float) = 1 }\n"
                            "SubShader { Pass { } }\n"
                            "}\n";

struct AttributeCase
{
    const char* attribute;
    bool pptrCurve;
    bool slotBinds;     // the material-slot binding accepts it
    uint32_t slot;
    bool valueBinds;    // the shader-value binding accepts it
    const char* name;   // hashed name of a value binding
    int kind;
    int component;
};

IAnimationBinding& Binding(int classID, int type)
{
    IAnimationBinding* binding = GetAnimationBindingRegistry().FindBinding(classID, type);
    EXPECT_NE(binding, nullptr) << classID << " " << type;
    return *binding;
}
} // namespace

TEST_F(RenderersTest, BindingsAreRegisteredForTheRendererAndSpriteRendererClasses)
{
    const AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    EXPECT_NE(dynamic_cast<RendererAnimationBinding*>(registry.FindBinding(ClassID::Renderer, 21)), nullptr);
    EXPECT_NE(dynamic_cast<RendererMaterialAnimationBinding*>(registry.FindBinding(ClassID::Renderer, 22)), nullptr);
    EXPECT_NE(dynamic_cast<SpriteRendererAnimationBinding*>(registry.FindBinding(ClassID::SpriteRenderer, 23)), nullptr);
}

TEST_F(RenderersTest, AttributeTableOfTheRendererBindings)
{
    const AttributeCase cases[] = {
        {"m_Materials.Array.data[2]", true, true, 2, false, nullptr, 0, 0},
        {"m_Materials.Array.data[2]", false, false, 0, false, nullptr, 0, 0},
        {"m_Materials.Array.data[0]", true, true, 0, false, nullptr, 0, 0},
        {"m_Materials.Array.data[-1]", true, false, 0, false, nullptr, 0, 0},
        {"m_Materials.Array.data[99999999999]", true, false, 0, false, nullptr, 0, 0},
        {"m_Materials.Array.data[4294967298]", true, false, 0, false, nullptr, 0, 0},
        {"m_Materials.Array.data[]", true, false, 0, false, nullptr, 0, 0},
        {"m_Materials.Array.data2]", true, false, 0, false, nullptr, 0, 0},
        {"m_Other.Array.data[2]", true, false, 0, false, nullptr, 0, 0},
        {"material._Color.a", false, false, 0, true, "_Color", 1, 3},
        {"material._Color.r", false, false, 0, true, "_Color", 1, 0},
        {"material._Color.g", false, false, 0, true, "_Color", 1, 1},
        {"material._Color.w", false, false, 0, true, "_Color", 0, 3},
        {"material._Color.x", false, false, 0, true, "_Color", 0, 0},
        {"material._Color.z", false, false, 0, true, "_Color", 0, 2},
        {"material._Glossiness", false, false, 0, true, "_Glossiness", 2, 0},
        {"material._Glossiness", true, false, 0, false, nullptr, 0, 0},
        {"material._Color.alpha", false, false, 0, false, nullptr, 0, 0},
        {"material._Color.q", false, false, 0, false, nullptr, 0, 0},
        {"material._Color.", false, false, 0, false, nullptr, 0, 0},
        {"materials._Color", false, false, 0, false, nullptr, 0, 0},
    };
    IAnimationBinding& slots = Binding(ClassID::Renderer, 21);
    IAnimationBinding& values = Binding(ClassID::Renderer, 22);
    for (const AttributeCase& c : cases)
    {
        GenericBinding slot, value;
        EXPECT_EQ(slots.GenerateBinding(c.attribute, c.pptrCurve, slot), c.slotBinds) << c.attribute << c.pptrCurve;
        if (c.slotBinds)
        {
            EXPECT_EQ(slot.attribute, c.slot) << c.attribute;
        }
        ASSERT_EQ(values.GenerateBinding(c.attribute, c.pptrCurve, value), c.valueBinds) << c.attribute << c.pptrCurve;
        if (c.valueBinds)
        {
            EXPECT_EQ(MaterialBindingName(value.attribute), ComputePropertyNameHash(c.name)) << c.attribute;
            EXPECT_EQ(MaterialBindingKindOf(value.attribute), c.kind) << c.attribute;
            EXPECT_EQ(MaterialBindingComponent(value.attribute), c.component) << c.attribute;
        }
    }
}

TEST_F(RenderersTest, MaterialSlotCurvesSwitchInRangeSlotsOnly)
{
    Material* a = MakeMaterial(MakeShader(kShader));
    Material* b = MakeMaterial(MakeShader(kOtherShader));
    ClothRenderer* r = MakeTestRenderer();
    r->SetMaterialCount(2);
    r->SetMaterial(PPtr<Material>(a), 1);
    IAnimationBinding& binding = Binding(ClassID::Renderer, 21);
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("m_Materials.Array.data[1]", true, generic));
    AnimatorBoundCurve bound;
    EXPECT_EQ(binding.BindValue(*r, generic, bound), ClassID::Material);
    EXPECT_EQ(binding.GetPPtrValue(bound), a->GetInstanceID());
    binding.SetPPtrValue(bound, b->GetInstanceID());
    EXPECT_EQ(r->GetMaterial(1).GetInstanceID(), b->GetInstanceID());

    ASSERT_TRUE(binding.GenerateBinding("m_Materials.Array.data[5]", true, generic));
    binding.BindValue(*r, generic, bound);
    TakeErrors();
    binding.SetPPtrValue(bound, a->GetInstanceID());
    EXPECT_TRUE(TakeErrors().empty()) << "an out-of-range slot is ignored quietly";
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
    EXPECT_EQ(r->GetMaterialCount(), 2);
}

TEST_F(RenderersTest, AnimatedValuesGoIntoThePropertyBlockNotTheMaterial)
{
    Material* material = MakeMaterial(MakeShader(kShader));
    ClothRenderer* r = MakeTestRenderer();
    r->SetMaterial(PPtr<Material>(material), 0);
    const FastPropertyName color("_Color");
    IAnimationBinding& binding = Binding(ClassID::Renderer, 22);

    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("material._Color.r", false, generic));
    AnimatorBoundCurve bound;
    EXPECT_EQ(binding.BindValue(*r, generic, bound), 100002);
    EXPECT_EQ(int32_t(MaterialBindingName(bound.attribute)), color.index);
    EXPECT_EQ(MaterialBindingKindOf(bound.attribute), kMaterialBindingColor);

    // Without a block the read falls back to the material.
    EXPECT_EQ(r->GetPropertyBlockPtr(), nullptr);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 0.25f);
    const uint32_t hashBefore = r->GetPropertiesHash();
    binding.SetFloatValue(bound, 0.9f);
    ASSERT_NE(r->GetPropertyBlockPtr(), nullptr);
    EXPECT_NE(r->GetPropertiesHash(), hashBefore);
    EXPECT_EQ(r->GetPropertiesHash(), r->ComputePropertiesHash());
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 0.9f);
    EXPECT_FLOAT_EQ(material->GetColor(color).r, 0.25f) << "the shared material keeps its colour";

    // A float the block does not hold: the first material that declares it answers.
    Material* plain = MakeMaterial(MakeShader(kOtherShader));
    r->SetMaterialCount(2);
    r->SetMaterial(PPtr<Material>(plain), 0);
    r->SetMaterial(PPtr<Material>(material), 1);
    ASSERT_TRUE(binding.GenerateBinding("material._Glossiness", false, generic));
    binding.BindValue(*r, generic, bound);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 3.0f);
    // The block holds _Color as written: its other components read 0, not the material's.
    ASSERT_TRUE(binding.GenerateBinding("material._Color.w", false, generic));
    binding.BindValue(*r, generic, bound);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 0.0f);
    ClothRenderer* fresh = MakeTestRenderer("Fresh");
    fresh->SetMaterial(PPtr<Material>(material), 0);
    binding.BindValue(*fresh, generic, bound);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(bound), 1.0f) << "the vector read takes the material's colour";
    // Nothing declares it: 0.
    FastPropertyName("_NobodyHasThis");
    ASSERT_TRUE(binding.GenerateBinding("material._NobodyHasThis", false, generic));
    binding.BindValue(*fresh, generic, bound);
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
}

TEST_F(RenderersTest, InternedNameLookupByHash)
{
    // Two names whose hashes agree in the low 28 bits: the last in the interned table wins.
    const FastPropertyName first("_P3985819"), last("_P4420602");
    ASSERT_EQ(ComputePropertyNameHash("_P3985819"), ComputePropertyNameHash("_P4420602"));
    ClothRenderer* r = MakeTestRenderer();
    IAnimationBinding& binding = Binding(ClassID::Renderer, 22);
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("material._P3985819.y", false, generic));
    AnimatorBoundCurve bound;
    binding.BindValue(*r, generic, bound);
    EXPECT_EQ(int32_t(MaterialBindingName(bound.attribute)), last.index);
    EXPECT_NE(last.index, first.index);
    EXPECT_EQ(MaterialBindingComponent(bound.attribute), 1);

    // No interned name has the hash: all ones (-1), the kind and component kept, and writes do nothing.
    ASSERT_TRUE(binding.GenerateBinding("material._NeverInternedAnywhere.b", false, generic));
    EXPECT_EQ(binding.BindValue(*r, generic, bound), 100002);
    EXPECT_EQ(MaterialBindingName(bound.attribute), kMaterialBindingNameMask);
    EXPECT_EQ(MaterialBindingKindOf(bound.attribute), kMaterialBindingColor);
    EXPECT_EQ(MaterialBindingComponent(bound.attribute), 2);
    binding.SetFloatValue(bound, 1.0f);
    EXPECT_EQ(r->GetPropertyBlockPtr(), nullptr);
}

TEST_F(RenderersTest, AnimatedColoursAreConvertedInLinearSpaceAndShapesMustMatch)
{
    ClothRenderer* r = MakeTestRenderer();
    IAnimationBinding& binding = Binding(ClassID::Renderer, 22);
    const FastPropertyName tint("_Tint"), vec("_Offset");
    GenericBinding generic;
    AnimatorBoundCurve red, alpha, x;
    ASSERT_TRUE(binding.GenerateBinding("material._Tint.r", false, generic));
    binding.BindValue(*r, generic, red);
    ASSERT_TRUE(binding.GenerateBinding("material._Tint.a", false, generic));
    binding.BindValue(*r, generic, alpha);
    ASSERT_TRUE(binding.GenerateBinding("material._Offset.x", false, generic));
    binding.BindValue(*r, generic, x);

    SetLinear(true);
    binding.SetFloatValue(red, 0.5f);
    binding.SetFloatValue(alpha, 0.5f);
    binding.SetFloatValue(x, 0.5f);
    const MaterialPropertyBlock& block = *r->GetPropertyBlockPtr();
    ASSERT_NE(block.GetVector(tint.index), nullptr);
    EXPECT_NEAR(block.GetVector(tint.index)[0], 0.2140f, 1e-4f) << "stored linear";
    EXPECT_FLOAT_EQ(block.GetVector(tint.index)[3], 0.5f) << "alpha is never converted";
    EXPECT_FLOAT_EQ(block.GetVector(vec.index)[0], 0.5f) << "a vector is never converted";
    EXPECT_NEAR(binding.GetFloatValue(red), 0.5f, 1e-3f) << "read back in gamma space";

    // A float curve on a name the block holds as a vector: refused with the block's message.
    ASSERT_TRUE(binding.GenerateBinding("material._Offset", false, generic));
    AnimatorBoundCurve asFloat;
    binding.BindValue(*r, generic, asFloat);
    TakeErrors();
    binding.SetFloatValue(asFloat, 7.0f);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("The material property is different from already stored property."), std::string::npos);
    EXPECT_FLOAT_EQ(block.GetVector(vec.index)[0], 0.5f);
}
