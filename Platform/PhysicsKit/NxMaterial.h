#pragma once

#include "Platform/PhysicsKit/NxFoundation.h"

class NxScene;

enum NxCombineMode
{
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3,
};

enum NxMaterialFlag
{
    NX_MF_ANISOTROPIC = 1 << 0,
    NX_MF_DISABLE_FRICTION = 1 << 4,
    NX_MF_DISABLE_STRONG_FRICTION = 1 << 5,
};

struct NxMaterialDesc
{
    NxReal dynamicFriction = 0;
    NxReal staticFriction = 0;
    NxReal restitution = 0;
    NxReal dynamicFrictionV = 0;
    NxReal staticFrictionV = 0;
    NxVec3 dirOfAnisotropy = NxVec3(1, 0, 0);
    NxU32 flags = 0;
    NxCombineMode frictionCombineMode = NX_CM_AVERAGE;
    NxCombineMode restitutionCombineMode = NX_CM_AVERAGE;
    void setToDefault() { *this = NxMaterialDesc(); }
    // Finite, non-negative coefficients, restitution at most 1, known combine modes.
    bool isValid() const;
};

// A row of the scene's material table. Friction is the dynamic coefficient (Bullet has one).
class NxMaterial
{
public:
    NxMaterialIndex getMaterialIndex() const { return m_Index; }
    void loadFromDesc(const NxMaterialDesc& desc);
    void saveToDesc(NxMaterialDesc& desc) const { desc = m_Desc; }
    NxScene& getScene() const { return *m_Scene; }

    void setDynamicFriction(NxReal v);
    NxReal getDynamicFriction() const { return m_Desc.dynamicFriction; }
    void setStaticFriction(NxReal v);
    NxReal getStaticFriction() const { return m_Desc.staticFriction; }
    void setRestitution(NxReal v);
    NxReal getRestitution() const { return m_Desc.restitution; }
    void setFlags(NxU32 flags) { m_Desc.flags = flags; }
    NxU32 getFlags() const { return m_Desc.flags; }
    void setFrictionCombineMode(NxCombineMode m);
    NxCombineMode getFrictionCombineMode() const { return m_Desc.frictionCombineMode; }
    void setRestitutionCombineMode(NxCombineMode m);
    NxCombineMode getRestitutionCombineMode() const { return m_Desc.restitutionCombineMode; }

    void* userData = nullptr;

private:
    friend class NxScene;
    NxMaterial(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc) : m_Scene(scene), m_Index(index), m_Desc(desc) {}
    NxScene* m_Scene;
    NxMaterialIndex m_Index;
    NxMaterialDesc m_Desc;
};
