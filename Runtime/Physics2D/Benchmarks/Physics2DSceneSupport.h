#pragma once

// Scene pieces the 2D benchmark rows share: a component added by its class name, a body definition
// copied for a reference world, and the world's other simulated bodies taken out of the simulation
// while a row builds and steps its own. Callers include Box2D; only the .cpp files of this folder do.

#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameObject.h"

#include <string>
#include <vector>

class Rigidbody2D;
class b2Body;
struct b2BodyDef;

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
b2BodyDef BodyDefinitionOf(const b2Body& source);

// Every rigidbody simulated in the world when made is paused for the scope, then simulated again.
class OtherBodiesPaused
{
public:
    OtherBodiesPaused();
    ~OtherBodiesPaused();
    OtherBodiesPaused(const OtherBodiesPaused&) = delete;
    OtherBodiesPaused& operator=(const OtherBodiesPaused&) = delete;

private:
    std::vector<Rigidbody2D*> m_Paused;
};
} // namespace Physics2DBenchmarks
