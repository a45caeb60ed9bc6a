#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/WindZoneList.h"
#include "Runtime/Player/TimeManager.h"

#include <cmath>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(WindZone)
VOREL_IMPLEMENT_CLASS(WindZone, &WindZone::InitializeClass, nullptr, &WindZone::CleanupClass)

namespace WindZoneDetail
{
const float kPi = 3.1415927f;

// The list's sentinel. Unlinks every node still listed when the process ends, so a zone destroyed
// later unlinks only itself.
struct ZoneList
{
    WindZoneListNode sentinel;
    ~ZoneList()
    {
        while (!sentinel.IsEmpty())
            sentinel.First()->Unlink();
    }
};

// Changes whenever the list changes: the provider's read cursor is valid only within one state.
unsigned s_ListGeneration = 0;

// Any NaN or infinite component makes the sum non-finite (so does a sum beyond the float range,
// which is dropped just the same).
inline bool IsFinite(const Vector4f& v) { return std::isfinite(v.x + v.y + v.z + v.w); }

// The unit vector of v, or zero when v has no length; a non-finite v gives a non-finite result,
// which the share's check drops.
inline Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    if (!(length > 0.0f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / length;
    return Vector3f(v.x * inverse, v.y * inverse, v.z * inverse);
}

// ---- the particle system's provider row: the listed zones by index ----

struct ReadCursor
{
    unsigned generation = ~0u;
    size_t index = 0;
    const WindZoneListNode* node = nullptr;
};
ReadCursor s_Cursor;

size_t CountZones()
{
    const WindZoneListNode& list = WindZone::GetWindZoneList();
    size_t count = 0;
    for (const WindZoneListNode* n = list.First(); n != &list; n = n->Next())
        ++count;
    return count;
}

// Sequential reads (the particle system's walk) continue from the previous node.
const WindZoneListNode* FindZoneNode(size_t index)
{
    const WindZoneListNode& list = WindZone::GetWindZoneList();
    const WindZoneListNode* node = list.First();
    size_t at = 0;
    if (s_Cursor.generation == s_ListGeneration && s_Cursor.node != nullptr && s_Cursor.index <= index)
    {
        node = s_Cursor.node;
        at = s_Cursor.index;
    }
    while (node != &list && at < index)
    {
        node = node->Next();
        ++at;
    }
    if (node == &list)
        return nullptr;
    s_Cursor.generation = s_ListGeneration;
    s_Cursor.index = at;
    s_Cursor.node = node;
    return node;
}

bool ReadZone(size_t index, WindZoneReading& out)
{
    const WindZoneListNode* node = FindZoneNode(index);
    WindZone* zone = node ? node->GetOwner() : nullptr;
    Transform* transform = zone ? zone->GetTransformPtr() : nullptr;
    if (!transform)
        return false;
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    out.position = transform->GetPosition();
    out.forward = localToWorld.GetAxis(2);
    out.mode = zone->GetMode();
    out.radius = zone->GetRadius();
    out.windMain = zone->GetWindMain();
    out.windPulseMagnitude = zone->GetWindPulseMagnitude();
    out.windPulseFrequency = zone->GetWindPulseFrequency();
    return true;
}

const WindZoneProvider kProvider = {&CountZones, &ReadZone};

void RegisterImplementation()
{
    if (!HasClassImplementation(ClassID::Behaviour))
        RegisterClassImplementation(Behaviour::GetClassImplementation());
    if (!HasClassImplementation(WindZone::kClassID))
        RegisterClassImplementation(WindZone::GetClassImplementation());
}
} // namespace WindZoneDetail

using namespace WindZoneDetail;

WindZoneListNode& WindZone::GetWindZoneList()
{
    static ZoneList list;
    return list.sentinel;
}

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Mode(kDirectional), m_Radius(20.0f), m_WindMain(1.0f), m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f), m_Node(this)
{
}

WindZone::~WindZone()
{
    if (m_Node.IsInList())
    {
        m_Node.Unlink();
        ++s_ListGeneration;
    }
}

void WindZone::Reset()
{
    Super::Reset();
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    GetWindZoneList().PushBack(m_Node);
    ++s_ListGeneration;
}

void WindZone::RemoveFromManager()
{
    if (!m_Node.IsInList())
        return;
    m_Node.Unlink();
    ++s_ListGeneration;
}

void WindZone::InitializeClass() { SetWindZoneProvider(&kProvider); }

void WindZone::CleanupClass() { SetWindZoneProvider(nullptr); }

WindZone::Pulse WindZone::ComputePulse(const Vector3f& centre, float time) const
{
    // Objects at different places pulse at different phases.
    const float phase = 0.1f * centre.z + (0.1f * centre.x + kPi * time * m_WindPulseFrequency);
    const float waves = std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase);
    return Pulse{phase, 1.0f + m_WindPulseMagnitude * 0.333f * waves};
}

Vector4f WindZone::ComputeZoneWind(const AABB& bounds, float time) const
{
    const Vector4f none(0.0f, 0.0f, 0.0f, 0.0f);
    Transform* transform = GetTransformPtr();
    if (!transform)
        return none;
    const Vector3f& centre = bounds.GetCenter();
    const float p = ComputePulse(centre, time).pulse;
    Vector4f wind;
    if (m_Mode == kDirectional)
    {
        const Vector3f direction = NormalizedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
        const float strength = p * m_WindMain;
        wind = Vector4f(strength * direction.x, strength * direction.y, strength * direction.z, p * m_WindTurbulence);
    }
    else
    {
        const Vector3f position = transform->GetPosition();
        const float distanceSquared = CalculateSqrDistancePointAABB(position, bounds);
        const float falloff = 1.0f - distanceSquared / (m_Radius * m_Radius);
        // Also refuses a falloff that is not a number (radius 0 with the zone inside the box).
        if (!(falloff > 0.0f))
            return none;
        const Vector3f& extent = bounds.GetExtent();
        const Vector3f target(centre.x, centre.y + 0.25f * ((centre.y + extent.y) - (centre.y - extent.y)), centre.z);
        // A zone at the target point blows in no direction: only its turbulence share remains.
        const Vector3f direction = NormalizedOrZero(target - position);
        const float scale = p * falloff;
        const float strength = scale * m_WindMain;
        wind = Vector4f(strength * direction.x, strength * direction.y, strength * direction.z, scale * m_WindTurbulence);
    }
    // Settings of NaN or infinity (from scripts or files) never reach a tree or a particle.
    return IsFinite(wind) ? wind : none;
}

Vector4f ComputeWindForceAtTime(const WindZoneListNode& list, const AABB& bounds, float time)
{
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const WindZoneListNode* n = list.First(); n != &list; n = n->Next())
    {
        const Vector4f share = n->GetOwner()->ComputeZoneWind(bounds, time);
        sum.x += share.x;
        sum.y += share.y;
        sum.z += share.z;
        sum.w += share.w;
    }
    return sum;
}

Vector4f ComputeWindForce(const WindZoneListNode& list, const AABB& bounds)
{
    const TimeManager* time = GetTimeManagerPtr();
    return ComputeWindForceAtTime(list, bounds, time ? float(time->GetTimeSinceSceneLoad()) : 0.0f);
}

void RegisterWindZoneClass()
{
    SetWindZoneProvider(&kProvider);
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&WindZoneDetail::RegisterImplementation);
}
