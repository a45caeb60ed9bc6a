#include "Runtime/Animation/Tests/BindingTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

namespace BindingTestClasses
{
float OffMeshLink::s_Outside = 0.0f;
VOREL_IMPLEMENT_CLASS(OffMeshLink, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

void RegisterImplementations() { RegisterClassImplementation(OffMeshLink::GetClassImplementation()); }
} // namespace BindingTestClasses

void RegisterBindingTestClasses() { AddModuleClassRegistrationHook(&BindingTestClasses::RegisterImplementations); }

namespace
{
const char kShader[] = "Shader \"Test/Animated\" {\n"
                       "Properties { _Color (\"Main\", Color) = (0.25, 0.5, 0.75, 1) _Glossiness (\"Gloss\", Float) = 3\n"
                       "             _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                       "SubShader { Pass { Color [_Color] } }\n"
                       "}\n";
}

GameObject* BindingTest::MakeChild(const char* name, Transform& parent)
{
    GameObject* child = MakeGameObject(name);
    child->GetTransformPtr()->SetParent(&parent);
    return child;
}

void BindingTest::SetUp()
{
    SkinnedMeshTest::SetUp();
    root = MakeGameObject("Root");
    arm = MakeChild("Arm", RootTransform());
    hand = MakeChild("Hand", *arm->GetTransformPtr());

    armRenderer = static_cast<MeshRenderer*>(AddComponentOfClass(*arm, ClassID::MeshRenderer));
    Shader* shader = MakeShader(kShader);
    armRenderer->SetMaterialCount(2);
    for (int i = 0; i < 2; ++i)
    {
        materials[i] = MakeMaterial(shader);
        armRenderer->SetMaterial(PPtr<Material>(materials[i]->GetInstanceID()), i);
    }

    MeshOptions options{0, 2};
    Mesh* mesh = MakeMesh(options);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* const names[2] = {"Smile", "Blink"};
    for (int i = 0; i < 2; ++i)
    {
        shapes.channels[i].name = names[i];
        shapes.channels[i].nameHash = ComputeBindingHash(names[i]);
    }
    skinned = MakeSkinned(mesh, 0);
    skin = skinned.gameObject;
    skin->GetTransformPtr()->SetParent(&RootTransform());
    skin->SetName("Skin");

    sprite = static_cast<SpriteRenderer*>(AddComponentOfClass(*hand, ClassID::SpriteRenderer));
    probe = static_cast<BindingTestClasses::OffMeshLink*>(AddComponentOfClass(*root, ClassID::OffMeshLink));
}
