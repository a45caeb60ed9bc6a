#include "Runtime/Physics/PhysicMaterial.h"

#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const int kCombineTable[4] = {0, 2, 1, 3};

NxMaterial* CreateInScene(NxScene& scene, const NxMaterialDesc& desc) { return scene.createMaterial(desc); }
KitMaterialCreateFunction s_CreateKitMaterial = &CreateInScene;

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
}

NxMaterial* CreateKitMaterial(NxScene& scene, const NxMaterialDesc& desc) { return s_CreateKitMaterial(scene, desc); }

void SetKitMaterialCreateFunctionForTests(KitMaterialCreateFunction function)
{
    s_CreateKitMaterial = function ? function : &CreateInScene;
}

int PhysicMaterial::ScriptCombineToKit(int mode) { return mode >= 0 && mode <= 3 ? kCombineTable[mode] : 0; }
int PhysicMaterial::KitCombineToScript(int code) { return code >= 0 && code <= 3 ? kCombineTable[code] : 0; }

PhysicMaterial::PhysicMaterial(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_FrictionDirection2(0, 0, 0), m_FrictionCombine(0), m_BounceCombine(0),
      m_DynamicFriction(0.4f), m_StaticFriction(0.4f), m_Bounciness(0), m_DynamicFriction2(0), m_StaticFriction2(0),
      m_MaterialIndex(kNoMaterialIndex), m_Material(nullptr), m_OwnerInstanceID(0)
{
}

PhysicMaterial::~PhysicMaterial() { CleanupBeforeDestroy(); }

void PhysicMaterial::InitializeClass() { RegisterSerializedFieldRename("PhysicMaterial", "bouncyness", "bounciness"); }

bool PhysicMaterial::CleanupBeforeDestroy()
{
    if (m_Material)
        m_Material->getScene().releaseMaterial(*m_Material);
    m_Material = nullptr;
    m_MaterialIndex = kNoMaterialIndex;
    return true;
}

void PhysicMaterial::Reset()
{
    m_FrictionDirection2 = Vector3f(0, 0, 0);
    m_FrictionCombine = m_BounceCombine = 0;
    m_DynamicFriction = m_StaticFriction = 0.4f;
    m_Bounciness = m_DynamicFriction2 = m_StaticFriction2 = 0;
}

void PhysicMaterial::Sanitize()
{
    m_DynamicFriction = std::max(FiniteOr(m_DynamicFriction, 0.4f), 0.0f);
    m_StaticFriction = std::max(FiniteOr(m_StaticFriction, 0.4f), 0.0f);
    m_Bounciness = std::min(std::max(FiniteOr(m_Bounciness, 0.0f), 0.0f), 1.0f);
    m_DynamicFriction2 = std::max(FiniteOr(m_DynamicFriction2, 0.0f), 0.0f);
    m_StaticFriction2 = std::max(FiniteOr(m_StaticFriction2, 0.0f), 0.0f);
    if (!PhysicsManagerDetail::AllFinite(m_FrictionDirection2))
        m_FrictionDirection2 = Vector3f(0, 0, 0);
    if (m_FrictionCombine < 0 || m_FrictionCombine > 3)
        m_FrictionCombine = 0;
    if (m_BounceCombine < 0 || m_BounceCombine > 3)
        m_BounceCombine = 0;
}

void PhysicMaterial::FillDescription(NxMaterialDesc& desc) const
{
    desc.setToDefault();
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    desc.restitution = std::min(std::max(m_Bounciness, 0.0f), 1.0f);
    desc.dynamicFrictionV = m_DynamicFriction2;
    desc.staticFrictionV = m_StaticFriction2;
    desc.frictionCombineMode = NxCombineMode(m_FrictionCombine);
    desc.restitutionCombineMode = NxCombineMode(m_BounceCombine);
}

void PhysicMaterial::SetKitMaterial(NxMaterial* material)
{
    m_Material = material;
    m_MaterialIndex = material ? material->getMaterialIndex() : 0;
}

void PhysicMaterial::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    NxMaterialDesc desc;
    FillDescription(desc);
    if (m_Material)
        m_Material->loadFromDesc(desc);
    else if (NxScene* scene = GetPhysicsScene())
    {
        // A refusal (the kit logs why) leaves the scene default's index 0.
        SetKitMaterial(CreateKitMaterial(*scene, desc));
    }
    UpdateAnisotropy();
    ApplyToSceneDefaultIfDefault();
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (!m_Material)
        return;
    NxMaterialDesc desc;
    m_Material->saveToDesc(desc);
    const Vector3f& d = m_FrictionDirection2;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length < 0.1f)
    {
        desc.dirOfAnisotropy = NxVec3(0, 0, 0);
        desc.flags &= ~NxU32(NX_MF_ANISOTROPIC);
    }
    else
    {
        desc.dirOfAnisotropy = NxVec3(d.x / length, d.y / length, d.z / length);
        desc.flags |= NX_MF_ANISOTROPIC;
    }
    m_Material->loadFromDesc(desc);
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->GetDefaultMaterialInstanceID() != 0 && manager->GetDefaultMaterialInstanceID() == GetInstanceID();
}

void PhysicMaterial::ApplyToSceneDefault()
{
    NxScene* scene = GetPhysicsScene();
    NxMaterial* sceneDefault = scene ? scene->getMaterialFromIndex(0) : nullptr;
    if (!m_Material || !sceneDefault)
        return;
    NxMaterialDesc desc;
    m_Material->saveToDesc(desc);
    sceneDefault->loadFromDesc(desc);
}

void PhysicMaterial::ApplyToSceneDefaultIfDefault()
{
    if (IsDefaultMaterial())
        ApplyToSceneDefault();
}

bool PhysicMaterial::RefuseNonFinite(float value) const
{
    if (std::isfinite(value))
        return false;
    VOREL_ERROR_OBJECT("Invalid parameter because it was infinity or nan.", GetInstanceID());
    return true;
}

namespace
{
// Logs "Physics material <name> cannot have <field> = <value>" and answers the value clamped.
float ClampLogged(const PhysicMaterial& material, const char* field, float value, float low, float high)
{
    if (value >= low && value <= high)
        return value;
    VOREL_ERROR_OBJECT(FormatString("Physics material %s cannot have %s = %f", material.GetName(), field, double(value)),
                       material.GetInstanceID());
    return std::min(std::max(value, low), high);
}
const float kUnbounded = 3.402823466e38f;
}

void PhysicMaterial::SetCoefficient(float& stored, NxReal NxMaterialDesc::*kitField, const char* field, float value,
                                    float high, bool reachesSceneDefault)
{
    if (RefuseNonFinite(value))
        return;
    stored = ClampLogged(*this, field, value, 0, high);
    if (m_Material)
    {
        NxMaterialDesc desc;
        m_Material->saveToDesc(desc);
        desc.*kitField = stored;
        m_Material->loadFromDesc(desc);
    }
    if (reachesSceneDefault)
        ApplyToSceneDefaultIfDefault();
}

// The two frictions do not reach scene material 0 (the default material's AfterLoad copies them).
void PhysicMaterial::SetDynamicFriction(float value)
{
    SetCoefficient(m_DynamicFriction, &NxMaterialDesc::dynamicFriction, "dynamicFriction", value, kUnbounded, false);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    SetCoefficient(m_StaticFriction, &NxMaterialDesc::staticFriction, "staticFriction", value, kUnbounded, false);
}

void PhysicMaterial::SetBounciness(float value)
{
    SetCoefficient(m_Bounciness, &NxMaterialDesc::restitution, "bounciness", value, 1, true);
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    SetCoefficient(m_DynamicFriction2, &NxMaterialDesc::dynamicFrictionV, "dynamicFriction2", value, kUnbounded, true);
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    SetCoefficient(m_StaticFriction2, &NxMaterialDesc::staticFrictionV, "staticFriction2", value, kUnbounded, true);
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    if (!PhysicsManagerDetail::AllFinite(direction))
    {
        VOREL_ERROR_OBJECT("Invalid parameter because it was infinity or nan.", GetInstanceID());
        return;
    }
    m_FrictionDirection2 = direction;
    UpdateAnisotropy();
    ApplyToSceneDefaultIfDefault();
}

int PhysicMaterial::GetFrictionCombine() const { return KitCombineToScript(m_FrictionCombine); }
int PhysicMaterial::GetBounceCombine() const { return KitCombineToScript(m_BounceCombine); }

void PhysicMaterial::SetFrictionCombine(int mode)
{
    m_FrictionCombine = ScriptCombineToKit(mode);
    if (m_Material)
        m_Material->setFrictionCombineMode(NxCombineMode(m_FrictionCombine));
    ApplyToSceneDefaultIfDefault();
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = ScriptCombineToKit(mode);
    if (m_Material)
        m_Material->setRestitutionCombineMode(NxCombineMode(m_BounceCombine));
    ApplyToSceneDefaultIfDefault();
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Object* owner)
{
    const int ownerID = owner ? owner->GetInstanceID() : 0;
    if (material && material->m_OwnerInstanceID == ownerID && ownerID != 0)
        return material;
    PhysicMaterial* copy = static_cast<PhysicMaterial*>(Object::Produce(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!copy)
        return nullptr;
    copy->Reset();
    if (material)
    {
        copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        copy->m_FrictionCombine = material->m_FrictionCombine;
        copy->m_BounceCombine = material->m_BounceCombine;
        copy->m_DynamicFriction = material->m_DynamicFriction;
        copy->m_StaticFriction = material->m_StaticFriction;
        copy->m_Bounciness = material->m_Bounciness;
        copy->m_DynamicFriction2 = material->m_DynamicFriction2;
        copy->m_StaticFriction2 = material->m_StaticFriction2;
        copy->m_FrictionDirection2 = material->m_FrictionDirection2;
    }
    else
        copy->SetName("Default (Instance)");
    copy->m_OwnerInstanceID = ownerID;
    copy->AfterLoad(kAwakeDefault);
    return copy;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)
VOREL_IMPLEMENT_CLASS(PhysicMaterial, &PhysicMaterial::InitializeClass, nullptr, nullptr)
