#pragma once

// Which component classes may share a game object: the classes a component requires, the classes
// it may not be added next to, and the classes allowed more than once per game object. The tables
// are built from fixed rule lists on the first query, after the class registry is complete, and
// never change afterwards. Main thread only.

#include <vector>

// Sorted class IDs without duplicates. A class that no rule names gives an empty list.
const std::vector<int>& GetRequiredComponentClasses(int classID);
// One direction only: a component of classID may not be added while one of these (or of a class
// derived from one of these) is on the game object.
const std::vector<int>& GetConflictingComponentClasses(int classID);
inline const std::vector<int>& ComponentDependencyClassList(int classID)
{
    return GetConflictingComponentClasses(classID);
}
// True only for the exact classes of the list; derived classes are not included.
bool IsMultipleComponentAllowed(int classID);

// Fills the tables once; later calls return at once.
void BuildComponentDependencyTables();

// Table storage, created and freed by the object model's start-up and shut-down callbacks.
// Destroying forgets the built tables, so a restarted class registry gets them rebuilt.
void CreateComponentRequirementTables();
void DestroyComponentRequirementTables();
