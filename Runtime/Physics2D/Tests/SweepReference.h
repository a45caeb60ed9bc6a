#pragma once

// The reference the cast tests and the cast benchmark measure against: Box2D's own time of impact
// of a shape swept along a segment, asked of one fixture directly. Callers include Box2D; only the
// .cpp files of this folder do.

class b2Fixture;
class b2Shape;
struct b2TOIOutput;
struct b2Vec2;

// shape, turned by angle (radians), swept from a to b against the fixture's shape on its body as it
// stands, over the whole sweep.
b2TOIOutput SweepTimeOfImpact(const b2Shape& shape, float angle, const b2Vec2& a, const b2Vec2& b,
                              const b2Fixture& fixture);
