#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Physics2D/Physics2DModule.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace
{
const float kDegToRad = 0.017453292f;

bool LayerInRange(int layer) { return layer >= 0 && layer < Physics2DSettings::kLayerCount; }
}

const float Physics2DSettings::kSolverDefaults[kSolverValueCount] = {1.0f, 0.2f, 8.0f, 100.0f, 360.0f,
                                                                    0.2f, 0.75f, 0.5f, 0.01f, 2.0f};

float Physics2DSettingsDetail::ClampSolverValue(float value)
{
    if (!(value >= Physics2DSettings::kMinSolverValue))
        return Physics2DSettings::kMinSolverValue;
    return std::min(value, Physics2DSettings::kMaxSolverValue);
}

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetManagerFromContext(ManagerSlot::Physics2DSettings));
}

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(kMemDynamicArray), m_Gravity(0, 0),
      m_VelocityIterations(kDefaultVelocityIterations), m_PositionIterations(kDefaultPositionIterations),
      m_RaycastsHitTriggers(true)
{
    // The defaults of Reset; the world hears of them when the object is awakened (the factory may
    // run off the main thread).
    SetDefaults();
    CompleteMatrix();
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    SetDefaults();
    ApplySolverSettings();
    CompleteMatrix();
}

void Physics2DSettings::SetDefaults()
{
    m_Gravity = Vector2f(0, -9.81f);
    m_VelocityIterations = kDefaultVelocityIterations;
    m_PositionIterations = kDefaultPositionIterations;
    for (int i = 0; i < kSolverValueCount; ++i)
        m_SolverValues[i] = kSolverDefaults[i];
    m_RaycastsHitTriggers = true;
}

void Physics2DSettings::CompleteMatrix()
{
    const size_t had = m_LayerCollisionMatrix.size();
    if (had == size_t(kLayerCount))
        return;
    m_LayerCollisionMatrix.resize(kLayerCount);
    for (size_t i = had; i < size_t(kLayerCount); ++i)
        m_LayerCollisionMatrix[i] = kAllLayers;
}

void Physics2DSettings::AfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AfterLoad(mode);
    ApplyGravity();
    ApplySolverSettings();
}

void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    m_VelocityIterations = std::max(m_VelocityIterations, int32_t(1));
    m_PositionIterations = std::max(m_PositionIterations, int32_t(1));
    for (int32_t* iterations : {&m_VelocityIterations, &m_PositionIterations})
        if (*iterations > kMaxStoredIterations)
        {
            VOREL_WARNING_OBJECT(FormatString("The 2D physics settings' %s of %d is more than %d; %d is used.",
                                              iterations == &m_VelocityIterations ? "velocity iterations" : "position iterations",
                                              int(*iterations), int(kMaxStoredIterations), int(kMaxStoredIterations)),
                                 GetInstanceID());
            *iterations = kMaxStoredIterations;
        }
    for (float& value : m_SolverValues)
        value = Physics2DSettingsDetail::ClampSolverValue(value);
    CompleteMatrix();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
        return;
    m_Gravity = gravity;
    ApplyGravity();
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    if (m_Gravity.x == 0 && m_Gravity.y == 0)
        return;
    // SetAwake(true) also restarts the body's sleep time.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0 && !body->IsAwake())
            body->SetAwake(true);
}

void Physics2DSettings::SetVelocityIterations(int iterations) { m_VelocityIterations = std::max(iterations, 1); }
void Physics2DSettings::SetPositionIterations(int iterations) { m_PositionIterations = std::max(iterations, 1); }

void Physics2DSettings::SetSolverValue(SolverValue which, float value)
{
    if (which < 0 || which >= kSolverValueCount || !std::isfinite(value))
        return;
    m_SolverValues[which] = Physics2DSettingsDetail::ClampSolverValue(value);
    ApplySolverSettings();
}

void Physics2DSettings::ApplySolverSettings()
{
    Physics2DSolver solver;
    solver.velocityThreshold = m_SolverValues[kVelocityThreshold];
    solver.maxLinearCorrection = m_SolverValues[kMaxLinearCorrection];
    solver.maxAngularCorrection = m_SolverValues[kMaxAngularCorrection] * kDegToRad;
    solver.maxTranslation = m_SolverValues[kMaxTranslationSpeed];
    solver.maxTranslationSquared = solver.maxTranslation * solver.maxTranslation;
    solver.maxRotation = m_SolverValues[kMaxRotationSpeed] * kDegToRad;
    solver.maxRotationSquared = solver.maxRotation * solver.maxRotation;
    solver.baumgarte = m_SolverValues[kBaumgarteScale];
    solver.toiBaumgarte = m_SolverValues[kBaumgarteTimeOfImpactScale];
    solver.timeToSleep = m_SolverValues[kTimeToSleep];
    solver.linearSleepTolerance = m_SolverValues[kLinearSleepTolerance];
    solver.angularSleepTolerance = m_SolverValues[kAngularSleepTolerance] * kDegToRad;
    // Box2D sleeps bodies itself only with its compiled values.
    solver.manualSleeping = !(m_SolverValues[kTimeToSleep] == b2_timeToSleep &&
                              m_SolverValues[kLinearSleepTolerance] == b2_linearSleepTolerance &&
                              m_SolverValues[kAngularSleepTolerance] == kSolverDefaults[kAngularSleepTolerance]);
    SetPhysics2DSolver(solver);
}

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        VOREL_ERROR(FormatString("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    const uint32_t bit2 = 1u << layer2, bit1 = 1u << layer1;
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~bit2;
        m_LayerCollisionMatrix[layer2] &= ~bit1;
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= bit2;
        m_LayerCollisionMatrix[layer2] |= bit1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        VOREL_ERROR(FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return false;
    }
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)
VOREL_IMPLEMENT_CLASS(Physics2DSettings, &InitializePhysics2D, nullptr, &CleanupPhysics2D)
