#pragma once

// The curve-binding tests: a native component with animatable fields of every kind the binding
// distinguishes, and a scene fixture on the skinned-mesh tests' support: Root / Arm / Hand, a
// mesh renderer of two materials on Arm, a skinned renderer with the shapes "Smile" and "Blink"
// on Skin, a sprite renderer on Hand and the probe component on Root.

#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Textures/Sprite.h"

namespace BindingTestClasses
{
// Listed as class 191 (a behaviour of a subsystem these tests do not start).
class OffMeshLink : public Behaviour
{
    VOREL_OBJECT_CLASS(OffMeshLink, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AfterLoad(AwakeFromLoadMode mode) override
    {
        Behaviour::AfterLoad(mode);
        afterLoadModes.push_back(mode);
    }

    float m_Speed = 0.0f;
    bool m_Open = false;
    uint8_t m_Flag = 0;          // "UInt8" flagged as bool
    uint8_t m_Count = 0;         // "UInt8" without the flag
    float m_Hidden = 0.0f;       // meta flag 0x800000
    Vector3f m_Offset = Vector3f(0, 0, 0);
    int m_Lanes = 0;
    PPtr<Material> m_Material;
    PPtr<Sprite> m_Sprite;
    std::vector<int> afterLoadModes;
    static float s_Outside;      // described, but not inside the object
};

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Open, "m_Open");
    transfer.Transfer(m_Flag, "m_Flag", 0x100);
    transfer.Transfer(m_Count, "m_Count");
    transfer.Align();
    transfer.Transfer(m_Hidden, "m_Hidden", 0x800000);
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Lanes, "m_Lanes");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(s_Outside, "m_Outside");
}
} // namespace BindingTestClasses

void RegisterBindingTestClasses();

class BindingTest : public SkinnedMeshTest
{
protected:
    void SetUp() override;

    // A child game object below parent.
    GameObject* MakeChild(const char* name, Transform& parent);

    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    GameObject* hand = nullptr;
    GameObject* skin = nullptr;
    MeshRenderer* armRenderer = nullptr;
    Material* materials[2] = {nullptr, nullptr};
    SkinnedMeshTestSupport::Skinned skinned;
    SpriteRenderer* sprite = nullptr;
    BindingTestClasses::OffMeshLink* probe = nullptr;

    Transform& RootTransform() { return *root->GetTransformPtr(); }
};
