#include "Runtime/Physics2D/Benchmarks/Physics2DSceneSupport.h"

#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

namespace Physics2DBenchmarks
{
b2BodyDef BodyDefinitionOf(const b2Body& source)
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

OtherBodiesPaused::OtherBodiesPaused()
{
    for (b2Body* body = GetPhysics2DWorld()->GetBodyList(); body; body = body->GetNext())
        if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            if (owner->IsSimulated())
            {
                owner->SetSimulated(false);
                m_Paused.push_back(owner);
            }
}

OtherBodiesPaused::~OtherBodiesPaused()
{
    for (Rigidbody2D* owner : m_Paused)
        owner->SetSimulated(true);
}
} // namespace Physics2DBenchmarks
