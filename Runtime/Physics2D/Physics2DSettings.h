#pragma once

// Class 19, the global manager of slot 16 that holds the project's 2D physics configuration:
// gravity, solver iteration counts, the ten solver tuning values, the default 2D material, whether
// queries see triggers and the 32 x 32 layer collision matrix. A change of gravity or of a solver
// value reaches the one 2D world at once (Physics2DSolver in Physics2DModule.h says how each value
// is carried by Box2D 2.4); the iteration counts are read by every fixed step. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"

#include <cmath>
#include <cstdint>
#include <string>

// The settings' reference to the default 2D material, stored as "PPtr<PhysicsMaterial2D>" (the
// pair "m_FileID", "m_PathID"). It holds the instance ID; the material class resolves it.
class DefaultMaterial2DReference
{
public:
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }
    static std::string GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kIsReading)
            m_InstanceID = transfer.TransferReference();
        else if constexpr (TransferFunction::kIsWriting)
            transfer.TransferReference(m_InstanceID);
        else if constexpr (TransferFunction::kIsRemapping)
            m_InstanceID = transfer.RemapReference(m_InstanceID);
        else
            transfer.TransferReferenceFields();
    }

private:
    int m_InstanceID = 0;
};

template<>
struct SerializeTraits<DefaultMaterial2DReference>
{
    static const SerializeKind kKind = kSerializeReference;
};

class Physics2DSettings : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLayerCount = 32,
        kDefaultVelocityIterations = 8,
        kDefaultPositionIterations = 3,
        // The most iterations a stored settings object keeps: a damaged count would make every
        // fixed step take seconds. The setters store what they are given.
        kMaxStoredIterations = 1000
    };
    static constexpr float kMinSolverValue = 0.0001f;
    static constexpr float kMaxSolverValue = 1000000.0f;
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

    // The ten float solver values in stored order, with their defaults.
    enum SolverValue
    {
        kVelocityThreshold,
        kMaxLinearCorrection,
        kMaxAngularCorrection,      // degrees
        kMaxTranslationSpeed,       // units per step
        kMaxRotationSpeed,          // degrees per step
        kBaumgarteScale,
        kBaumgarteTimeOfImpactScale,
        kTimeToSleep,               // seconds
        kLinearSleepTolerance,
        kAngularSleepTolerance,     // degrees per second
        kSolverValueCount
    };
    static const float kSolverDefaults[kSolverValueCount];

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    // Gravity into the world, then the solver values.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // Iterations below 1 become 1; each solver value is clamped to 0.0001 .. 1000000 (not a
    // number: 0.0001). Pushes nothing.
    void CheckConsistency() override;
    // The defaults (all but the default material), the solver values pushed; the matrix resized
    // to 32 words, new words all ones. The world's gravity is left as it is.
    void Reset() override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    // A non-finite component refuses the whole value; a new non-zero gravity wakes every sleeping
    // dynamic body of non-zero gravity scale.
    void SetGravity(const Vector2f& gravity);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    int GetPositionIterations() const { return m_PositionIterations; }
    // Below 1: 1.
    void SetVelocityIterations(int iterations);
    void SetPositionIterations(int iterations);

    float GetSolverValue(SolverValue which) const { return m_SolverValues[which]; }
    // Clamped as CheckConsistency does (a non-finite value is refused), then pushed.
    void SetSolverValue(SolverValue which, float value);
    float GetVelocityThreshold() const { return m_SolverValues[kVelocityThreshold]; }
    void SetVelocityThreshold(float v) { SetSolverValue(kVelocityThreshold, v); }
    float GetMaxLinearCorrection() const { return m_SolverValues[kMaxLinearCorrection]; }
    void SetMaxLinearCorrection(float v) { SetSolverValue(kMaxLinearCorrection, v); }
    float GetMaxAngularCorrection() const { return m_SolverValues[kMaxAngularCorrection]; }
    void SetMaxAngularCorrection(float v) { SetSolverValue(kMaxAngularCorrection, v); }
    float GetMaxTranslationSpeed() const { return m_SolverValues[kMaxTranslationSpeed]; }
    void SetMaxTranslationSpeed(float v) { SetSolverValue(kMaxTranslationSpeed, v); }
    float GetMaxRotationSpeed() const { return m_SolverValues[kMaxRotationSpeed]; }
    void SetMaxRotationSpeed(float v) { SetSolverValue(kMaxRotationSpeed, v); }
    float GetBaumgarteScale() const { return m_SolverValues[kBaumgarteScale]; }
    void SetBaumgarteScale(float v) { SetSolverValue(kBaumgarteScale, v); }
    float GetBaumgarteTimeOfImpactScale() const { return m_SolverValues[kBaumgarteTimeOfImpactScale]; }
    void SetBaumgarteTimeOfImpactScale(float v) { SetSolverValue(kBaumgarteTimeOfImpactScale, v); }
    float GetTimeToSleep() const { return m_SolverValues[kTimeToSleep]; }
    void SetTimeToSleep(float v) { SetSolverValue(kTimeToSleep, v); }
    float GetLinearSleepTolerance() const { return m_SolverValues[kLinearSleepTolerance]; }
    void SetLinearSleepTolerance(float v) { SetSolverValue(kLinearSleepTolerance, v); }
    float GetAngularSleepTolerance() const { return m_SolverValues[kAngularSleepTolerance]; }
    void SetAngularSleepTolerance(float v) { SetSolverValue(kAngularSleepTolerance, v); }

    // The script binding writes this byte directly; queries read it.
    bool& RaycastsHitTriggers() { return m_RaycastsHitTriggers; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }

    const DefaultMaterial2DReference& GetDefaultMaterial() const { return m_DefaultMaterial; }
    // Colliders read it when they next build fixtures.
    void SetDefaultMaterial(const DefaultMaterial2DReference& material) { m_DefaultMaterial = material; }

    // Layers outside 0..31 log "Failed IgnoreLayerCollision : layer numbers must be between 0 and
    // 31" (the getter its own message) and change nothing; the getter then answers false.
    // Existing contacts are not refiltered.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // Always 32 words once constructed or loaded.
    const DynamicArray<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Writes the stored gravity into the world (waking as SetGravity says).
    void ApplyGravity();
    // Writes the solver values into the module's solver record and the world.
    void ApplySolverSettings();

private:
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer, Vector2f& gravity, DefaultMaterial2DReference& material,
                        int32_t& velocityIterations, int32_t& positionIterations, float (&values)[kSolverValueCount],
                        bool& raycastsHitTriggers, DynamicArray<uint32_t>& matrix);
    void CompleteMatrix();
    void SetDefaults();

    DynamicArray<uint32_t> m_LayerCollisionMatrix;
    DefaultMaterial2DReference m_DefaultMaterial;
    Vector2f m_Gravity;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_SolverValues[kSolverValueCount];
    bool m_RaycastsHitTriggers;
};

// The manager of slot 16, or null.
Physics2DSettings* GetPhysics2DSettings();

namespace Physics2DSettingsDetail
{
// The clamp of every float solver value: below 0.0001 (or not a number) 0.0001, else at most 1000000.
float ClampSolverValue(float value);
}

template<class TransferFunction>
void Physics2DSettings::TransferFields(TransferFunction& transfer, Vector2f& gravity, DefaultMaterial2DReference& material,
                                       int32_t& velocityIterations, int32_t& positionIterations,
                                       float (&values)[kSolverValueCount], bool& raycastsHitTriggers,
                                       DynamicArray<uint32_t>& matrix)
{
    static const char* const kNames[kSolverValueCount] = {
        "m_VelocityThreshold",  "m_MaxLinearCorrection",        "m_MaxAngularCorrection", "m_MaxTranslationSpeed",
        "m_MaxRotationSpeed",   "m_BaumgarteScale",             "m_BaumgarteTimeOfImpactScale",
        "m_TimeToSleep",        "m_LinearSleepTolerance",       "m_AngularSleepTolerance"};
    transfer.Transfer(gravity, "m_Gravity", 0x200000u);
    transfer.Transfer(material, "m_DefaultMaterial");
    transfer.Transfer(velocityIterations, "m_VelocityIterations");
    transfer.Transfer(positionIterations, "m_PositionIterations");
    for (int i = 0; i < kSolverValueCount; ++i)
        transfer.Transfer(values[i], kNames[i]);
    transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(matrix, "m_LayerCollisionMatrix", 1u);
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsReading)
    {
        TransferFields(transfer, m_Gravity, m_DefaultMaterial, m_VelocityIterations, m_PositionIterations,
                       m_SolverValues, m_RaycastsHitTriggers, m_LayerCollisionMatrix);
    }
    else
    {
        Vector2f gravity = m_Gravity;
        DefaultMaterial2DReference material = m_DefaultMaterial;
        int32_t velocityIterations = m_VelocityIterations, positionIterations = m_PositionIterations;
        float values[kSolverValueCount];
        for (int i = 0; i < kSolverValueCount; ++i)
            values[i] = m_SolverValues[i];
        bool raycastsHitTriggers = m_RaycastsHitTriggers;
        DynamicArray<uint32_t> matrix(kMemDynamicArray);
        TransferFields(transfer, gravity, material, velocityIterations, positionIterations, values, raycastsHitTriggers,
                       matrix);
        // Data that ends early changes nothing.
        if (transfer.IsCorrupted())
            return;
        // A non-finite gravity keeps the stored one; the other values are repaired as CheckConsistency
        // repairs them, so nothing non-finite reaches the world.
        if (std::isfinite(gravity.x) && std::isfinite(gravity.y))
            m_Gravity = gravity;
        m_DefaultMaterial = material;
        m_VelocityIterations = velocityIterations;
        m_PositionIterations = positionIterations;
        for (int i = 0; i < kSolverValueCount; ++i)
            m_SolverValues[i] = values[i];
        m_RaycastsHitTriggers = raycastsHitTriggers;
        m_LayerCollisionMatrix = matrix;
        CompleteMatrix();
        CheckConsistency();
    }
}
