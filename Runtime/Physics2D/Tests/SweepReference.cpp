#include "Runtime/Physics2D/Tests/SweepReference.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

b2TOIOutput SweepTimeOfImpact(const b2Shape& shape, float angle, const b2Vec2& a, const b2Vec2& b,
                              const b2Fixture& fixture)
{
    b2TOIInput toi;
    toi.proxyA.Set(&shape, 0);
    toi.proxyB.Set(fixture.GetShape(), 0);
    toi.sweepA.localCenter.SetZero();
    toi.sweepA.c0 = a;
    toi.sweepA.c = b;
    toi.sweepA.a0 = toi.sweepA.a = angle;
    toi.sweepA.alpha0 = 0;
    const b2Body* body = fixture.GetBody();
    toi.sweepB.localCenter = body->GetLocalCenter();
    toi.sweepB.c0 = toi.sweepB.c = body->GetWorldCenter();
    toi.sweepB.a0 = toi.sweepB.a = body->GetAngle();
    toi.sweepB.alpha0 = 0;
    toi.tMax = 1;
    b2TOIOutput out;
    b2TimeOfImpact(&out, &toi);
    return out;
}
