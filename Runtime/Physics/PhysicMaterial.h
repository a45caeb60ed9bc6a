#pragma once

// Class 134, the surface of colliders: dynamic and static friction, bounciness, how two touching
// surfaces combine them, and a second friction along an anisotropy direction. Each material owns
// one material of the active scene, known to shapes by its index; the index stays fixed while the
// material lives (a scene reset gives it a new kit material in the same order). Combine modes are
// stored as kit codes (0 average, 1 minimum, 2 multiply, 3 maximum); scripts see 0 average,
// 1 multiply, 2 minimum, 3 maximum. Main thread only.

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>

class PhysicMaterial : public NamedObject
{
    VOREL_OBJECT_CLASS(PhysicMaterial, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    static const NxMaterialIndex kNoMaterialIndex = 0xFFFF;

    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void InitializeClass();

    // Releases the kit material and forgets it.
    bool CleanupBeforeDestroy() override;
    // Loads the stored values into the kit material (made in the active scene when there is none),
    // the anisotropy, and scene material 0 when this is the settings' default material.
    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    NxMaterialIndex GetMaterialIndex() const { return m_MaterialIndex; }
    NxMaterial* GetKitMaterial() const { return m_Material; }
    // Used by the scene reset: the new kit material (null after a refusal, index 0).
    void SetKitMaterial(NxMaterial* material);

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    float GetStaticFriction2() const { return m_StaticFriction2; }
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    // Script values (0 average, 1 multiply, 2 minimum, 3 maximum).
    int GetFrictionCombine() const;
    int GetBounceCombine() const;
    int GetFrictionCombineCode() const { return m_FrictionCombine; }
    int GetBounceCombineCode() const { return m_BounceCombine; }

    // Negative frictions log and become 0, a bounciness outside 0..1 logs and is clamped; a
    // non-finite value logs and changes nothing. The frictions do not reach scene material 0; the
    // other setters do when this is the default material.
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    void SetDynamicFriction2(float value);
    void SetStaticFriction2(float value);
    void SetFrictionDirection2(const Vector3f& direction);
    // Script values; above 3 (or below 0) becomes average.
    void SetFrictionCombine(int mode);
    void SetBounceCombine(int mode);

    // Copies this material's kit description into scene material 0.
    void ApplyToSceneDefault();

    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    // The owner's private copy: the material itself when the owner already owns it, else a new
    // material named "<name> (Instance)" (or "Default (Instance)") with the source's values.
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, Object* owner);

    // Script values <-> kit codes through the table (0, 2, 1, 3); anything above 3 is 0.
    static int ScriptCombineToKit(int mode);
    static int KitCombineToScript(int code);

private:
    void FillDescription(NxMaterialDesc& desc) const;
    void UpdateAnisotropy();
    bool IsDefaultMaterial() const;
    void ApplyToSceneDefaultIfDefault();
    // The stored values made safe for the kit (after reading).
    void Sanitize();
    bool RefuseNonFinite(float value) const;
    // Refuses a non-finite value, clamps it to [0, high] with the message naming the field, stores
    // it and loads it into the kit material (and scene material 0 when asked and this is the default).
    void SetCoefficient(float& stored, NxReal NxMaterialDesc::*kitField, const char* field, float value, float high,
                        bool reachesSceneDefault);

    Vector3f m_FrictionDirection2;
    int32_t m_FrictionCombine;
    int32_t m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    float m_DynamicFriction2;
    float m_StaticFriction2;
    NxMaterialIndex m_MaterialIndex;
    NxMaterial* m_Material;
    int m_OwnerInstanceID;
};

// Creates a kit material in the scene; tests replace it to make the kit refuse (null restores).
typedef NxMaterial* (*KitMaterialCreateFunction)(NxScene& scene, const NxMaterialDesc& desc);
NxMaterial* CreateKitMaterial(NxScene& scene, const NxMaterialDesc& desc);
void SetKitMaterialCreateFunctionForTests(KitMaterialCreateFunction function);

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
    if constexpr (TransferFunction::kIsReading)
        Sanitize();
}
