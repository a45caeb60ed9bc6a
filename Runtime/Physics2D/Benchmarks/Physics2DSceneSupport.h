#pragma once

// Scene pieces the 2D benchmark rows share: a component added by its class name, a body definition
// copied for a reference world, and the world's other simulated bodies taken out of the simulation
// while a row builds and steps its own.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace Physics2DBenchmarks
{
template<class T>
T* AddComponentOf(GameObject& gameObject)
{
    std::string error;
    return static_cast<T*>(AddComponentToGameObjectByName(gameObject, T::GetClassStringStatic(), error));
}

// A definition of a body like source for a world of the reference's own: type, pose, damping and
// gravity scale.
inline b2BodyDef BodyDefinitionOf(const b2Body& source)
{
    b2BodyDef def;
    def.type = source.GetType();
    def.position = source.GetPosition();
    def.angle = source.GetAngle();
    def.linearDamping = source.GetLinearDamping();
    def.angularDamping = source.GetAngularDamping();
    def.gravityScale = source.GetGravityScale();
    return def;
}

// Every rigidbody simulated in the world when made is paused for the scope, then simulated again.
class OtherBodiesPaused
{
public:
    OtherBodiesPaused()
    {
        for (b2Body* body = GetPhysics2DWorld()->GetBodyList(); body; body = body->GetNext())
            if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
                if (owner->IsSimulated())
                {
                    owner->SetSimulated(false);
                    m_Paused.push_back(owner);
                }
    }
    ~OtherBodiesPaused()
    {
        for (Rigidbody2D* owner : m_Paused)
            owner->SetSimulated(true);
    }
    OtherBodiesPaused(const OtherBodiesPaused&) = delete;
    OtherBodiesPaused& operator=(const OtherBodiesPaused&) = delete;

private:
    std::vector<Rigidbody2D*> m_Paused;
};
} // namespace Physics2DBenchmarks
