#include "Runtime/Particles/ParticleEmitter.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Particles/ParticleSystemTime.h"
#include "Runtime/Particles/WorldParticleCollider.h"
#include "Runtime/Textures/ImagePixel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
VOREL_IMPLEMENT_ABSTRACT_CLASS(ParticleEmitter, &ParticleEmitter::InitializeClass, nullptr, &ParticleEmitter::CleanupClass)

namespace
{
// The emitter list's sentinel, and the node the running walk visits next: a node that leaves the
// list while the walk is on it hands the walk on to its successor.
ObjectListNode<ParticleEmitter>& EmitterList()
{
    static ObjectListNode<ParticleEmitter> head;
    return head;
}
ObjectListNode<ParticleEmitter>* s_NextVisit = nullptr;

void (*s_MarkRenderer)(Component& renderer) = nullptr;

void ReseedEmitterGenerator() { ParticleEmitter::Generator().SetSeed(5); }

// A float count as the emission code takes it: negative and NaN give 0; saturates far above any
// count the array could hold.
unsigned ToCount(double value)
{
    if (!(value > 0.0))
        return 0;
    return value >= 4.0e9 ? 4000000000u : unsigned(value);
}

float InverseOrOne(float x) { return x > 0.00001f ? 1.0f / x : 1.0f; }
} // namespace

void SetLegacyParticleRendererMarker(void (*mark)(Component& renderer)) { s_MarkRenderer = mark; }

void ParticleEmitterInfo::ClearBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
}

ParticleRandom& ParticleEmitter::Generator()
{
    static ParticleRandom generator(5);
    return generator;
}

void ParticleEmitter::InitializeClass()
{
    ReseedEmitterGenerator();
    CallbackSlots::Add(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedEmitterGenerator);
}

void ParticleEmitter::CleanupClass()
{
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedEmitterGenerator);
    // Emitters still listed at exit leave the list.
    while (!EmitterList().IsEmpty())
        EmitterList().First()->Unlink();
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_EmitterPosition(0.0f, 0.0f, 0.0f), m_PreviousEmitterPosition(0.0f, 0.0f, 0.0f),
      m_Particles(kMemParticles), m_EmissionRemainder(0.0f), m_Enabled(true), m_Emit(true), m_OneShot(false),
      m_FirstEmission(true), m_ListNode(this)
{
    m_Info.ClearBounds();
    m_Info.maxEmitterParticleSize = m_Info.maxParticleSize = maxSize;
    m_Info.maxEnergy = maxEnergy;
    m_Info.useWorldSpace = useWorldSpace;
    m_Info.hadEverEmitted = false;
    m_Info.isEmitting = false;
}

ParticleEmitter::~ParticleEmitter() { SetInEmitterList(false); }

void ParticleEmitter::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    const bool active = IsActiveInHierarchy();
    if (active)
        ResetEmitterPosition();
    if (m_OneShot)
        ClearParticles();
    SetInEmitterList(active);
}

void ParticleEmitter::Deactivate(int operation)
{
    Super::Deactivate(operation);
    m_Info.hadEverEmitted = false;
    SetInEmitterList(false);
}

void ParticleEmitter::SetInEmitterList(bool inList)
{
    if (inList == m_ListNode.IsInList())
        return;
    if (inList)
        EmitterList().PushBack(m_ListNode);
    else
    {
        if (s_NextVisit == &m_ListNode)
            s_NextVisit = m_ListNode.Next();
        m_ListNode.Unlink();
    }
}

int ParticleEmitter::GetListedEmitterCount()
{
    int n = 0;
    for (ObjectListNode<ParticleEmitter>* node = EmitterList().First(); node != &EmitterList(); node = node->Next())
        ++n;
    return n;
}

void ParticleEmitter::UpdateAllEmitters()
{
    const float deltaTime = ParticleTime::DeltaTime();
    if (!(deltaTime >= 0.0001f))
        return;
    ObjectListNode<ParticleEmitter>& head = EmitterList();
    for (ObjectListNode<ParticleEmitter>* node = head.First(); node != &head; node = s_NextVisit)
    {
        s_NextVisit = node->Next();
        node->GetOwner()->UpdateParticles(deltaTime);
    }
    s_NextVisit = nullptr;
}

void ParticleEmitter::ResetEmitterPosition()
{
    const Transform* transform = GetTransformPtr();
    if (useWorldSpace && transform != nullptr)
        m_EmitterPosition = m_PreviousEmitterPosition = transform->GetPosition();
    else
        m_EmitterPosition = m_PreviousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleEmitter::UpdateParticles(float deltaTime)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !m_Enabled)
        return;
    m_Info.maxEmitterParticleSize = m_Info.maxParticleSize = maxSize;
    m_Info.maxEnergy = maxEnergy < 0.0f ? 0.0f : std::min(maxEnergy, 1e20f);
    m_Info.useWorldSpace = useWorldSpace;
    if (m_Emit)
        m_Info.hadEverEmitted = true;
    m_Info.isEmitting = m_Emit;

    ParticleAnimator* animator = static_cast<ParticleAnimator*>(gameObject->QueryComponentByDerivedClass(ClassID::ParticleAnimator));
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_Info)))
        EmitForFrame(deltaTime);
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_Info, deltaTime);

    if (Component* collider = gameObject->QueryComponentByDerivedClass(ClassID::WorldParticleCollider))
    {
        // The collision messages go out at the end of the collider's pass; their handlers may
        // destroy this emitter or its object.
        const int selfID = GetInstanceID();
        static_cast<WorldParticleCollider*>(collider)->UpdateParticleCollisions(m_Particles, m_Info, deltaTime);
        if (InstanceIDToObjectNoLock(selfID) != this || GetGameObjectPtr() != gameObject)
            return;
    }
    if (s_MarkRenderer != nullptr)
        if (Component* renderer = gameObject->QueryComponentByDerivedClass(ClassID::ParticleRenderer))
            s_MarkRenderer(*renderer);
}

void ParticleEmitter::EmitForFrame(float deltaTime)
{
    // Rounded up in double: in float, 150 + 0.99999994 is already 151.
    const unsigned goal = m_OneShot ? ToCount(std::min(maxEmission, float(kMaxLegacyParticles)) + 0.5f)
                                    : ToCount(double(std::min(maxEmission * maxEnergy, float(kMaxLegacyParticles))) + 0.99999994);
    m_Particles.Reserve(goal);

    float e = RandomRange(Generator(), minEmission, maxEmission);
    if (float(goal) < e)
        e = float(goal);

    unsigned n = 0;
    if (m_OneShot)
        n = m_Particles.empty() ? ToCount(e + 0.5f) : 0;
    else
    {
        const float a = e * deltaTime + m_EmissionRemainder;
        n = ToCount(a);
        // A step too large to carry a fraction (or not a number) carries nothing.
        m_EmissionRemainder = a < 16777216.0f ? a - float(n) : 0.0f;
    }
    const size_t room = m_Particles.capacity() - m_Particles.size();
    n = unsigned(std::min<size_t>(n, room));

    const Transform* transform = GetTransformPtr();
    if (useWorldSpace && transform != nullptr)
    {
        m_PreviousEmitterPosition = m_EmitterPosition;
        m_EmitterPosition = transform->GetPosition();
    }
    else
        m_EmitterPosition = m_PreviousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);

    if (n >= 1)
        EmitParticles(n, InverseOrOne(deltaTime));
}

void ParticleEmitter::EmitParticles(unsigned count, float inverseDeltaTime)
{
    if (count == 0)
        return;
    if (m_FirstEmission)
    {
        ResetEmitterPosition();
        m_FirstEmission = false;
    }
    const size_t old = m_Particles.size();
    const size_t fresh = std::min<size_t>(old + size_t(count), kMaxLegacyParticles);
    if (fresh <= old)
        return;
    m_Particles.resize(fresh, Particle{});
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    Matrix3x3f rotation;
    CalcEmitVelocityAndRotation(velocity, rotation, inverseDeltaTime);
    SetupParticles(m_Particles, velocity, rotation, int(old));
}

void ParticleEmitter::CalcEmitVelocityAndRotation(Vector3f& velocity, Matrix3x3f& rotation, float inverseDeltaTime)
{
    const Transform* transform = GetTransformPtr();
    if (useWorldSpace)
    {
        if (transform != nullptr)
        {
            m_EmitterPosition = transform->GetPosition();
            QuaternionToMatrix3x3(transform->GetRotation(), rotation);
        }
        else
            rotation.SetIdentity();
        velocity = rotation.MultiplyVector3(localVelocity);
        velocity = velocity + worldVelocity;
        velocity = velocity + (m_EmitterPosition - m_PreviousEmitterPosition) * inverseDeltaTime * emitterVelocityScale;
    }
    else
    {
        rotation.SetIdentity();
        velocity = localVelocity + (transform != nullptr ? transform->InverseTransformDirection(worldVelocity) : worldVelocity);
    }
}

void ParticleEmitter::InitParticleEnergy(ParticleRandom& generator, Particle& particle, float deltaTime) const
{
    float e = RandomRange(generator, minEnergy, maxEnergy);
    e = e < 0.0f ? 0.0f : (e < 1e20f ? e : 1e20f);
    particle.energy = (e + deltaTime) + 0.001f;
    particle.startEnergy = e;
}

void ParticleEmitter::FinishNewParticle(ParticleRandom& generator, Particle& particle, const Matrix3x3f& rotation) const
{
    const float kTwoPi = 6.28318531f;
    const float u = 1.0f - 2.0f * generator.GetFloat();
    const float phi = RandomRange(generator, 0.0f, kTwoPi);
    const float q = std::cbrt(generator.GetFloat());
    const float r = std::sqrt(std::max(0.0f, 1.0f - u * u));
    const Vector3f random(rndVelocity.x * q * r * std::cos(phi), rndVelocity.y * q * r * std::sin(phi), rndVelocity.z * q * u);
    particle.velocity = particle.velocity + rotation.MultiplyVector3(random);
    particle.rotation = rndRotation ? RandomRange(generator, 0.0f, kTwoPi) : 0.0f;
    particle.angularVelocity =
        ((angularVelocity + RandomRange(generator, -rndAngularVelocity, rndAngularVelocity)) / 360.0f * 2.0f) * 3.14159265f;
    particle.color = ColorRGBA32{255, 255, 255, 255};
    particle.size = RandomRange(generator, minSize, maxSize);
}

void ParticleEmitter::Emit3(const Vector3f& position, const Vector3f& velocity, float size, float energy, ColorRGBA32 color,
                            float rotationDegrees, float angularVelocityDegrees)
{
    if (m_Particles.size() > kMaxLegacyParticles - 1)
        return;
    Particle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.rotation = LegacyDegreesToRadians(rotationDegrees);
    p.angularVelocity = LegacyDegreesToRadians(angularVelocityDegrees);
    p.energy = p.startEnergy = energy;
    p.color = color;
    m_Particles.push_back(p);
    m_Info.Encapsulate(position);
    SetInEmitterList(IsActiveInHierarchy());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    SetInEmitterList(IsActiveInHierarchy());
}

void ParticleEmitter::GetParticles(ParticleScriptRecord* out, int start, int count) const
{
    if (start < 0 || count < 0 || int64_t(start) + int64_t(count) > int64_t(m_Particles.size()))
    {
        VOREL_ERROR_OBJECT("Reading out of bounds particles", GetInstanceID());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[size_t(start + i)];
        ParticleScriptRecord& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        s.rotation = LegacyRadiansToDegrees(p.rotation);
        s.angularVelocity = LegacyRadiansToDegrees(p.angularVelocity);
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color = ColorRGBA(p.color.r / 255.0f, p.color.g / 255.0f, p.color.b / 255.0f, p.color.a / 255.0f);
    }
}

void ParticleEmitter::SetParticles(const ParticleScriptRecord* records, int count)
{
    if (count > kMaxLegacyParticles)
    {
        char message[80];
        std::snprintf(message, sizeof(message), "You are assigning more than %d particles", int(kMaxLegacyParticles));
        VOREL_ERROR_OBJECT(message, GetInstanceID());
        count = kMaxLegacyParticles;
    }
    if (count < 0 || records == nullptr)
        count = 0;
    m_Info.ClearBounds();
    m_Particles.resize_uninitialized(size_t(count));
    size_t w = 0;
    for (int i = 0; i < count; ++i)
    {
        const ParticleScriptRecord& s = records[i];
        Particle& p = m_Particles[w];
        p.position = s.position;
        m_Info.Encapsulate(s.position);
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = LegacyDegreesToRadians(s.rotation);
        p.angularVelocity = LegacyDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        p.startEnergy = std::max(s.startEnergy, s.energy);
        p.color = ToColorRGBA32(s.color);
        if (s.energy > 0.0f)
            ++w;
    }
    m_Particles.resize_uninitialized(w);
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    SetInEmitterList(IsActiveInHierarchy());
    if (emit)
        ResetEmitterPosition();
}
