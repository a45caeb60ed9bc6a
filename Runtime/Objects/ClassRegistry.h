#pragma once

// The class registry: one record per class ID (name, base, factory, abstract flag), the name map,
// the per-class start-up callbacks and the derivation bit table. Written only during single-threaded
// engine start-up (RegisterAllClasses, InitializeClassRegistry); read freely from any thread after.

#include "Runtime/Objects/Object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef Object* (*ObjectFactory)(MemoryLabel label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

struct ClassRecord
{
    const ClassRecord* base;   // null for Object and for a class whose base was not registered
    ObjectFactory factory;     // null: cannot be produced
    int classID;
    const char* name;          // registry-owned copy
    size_t instanceSize;
    bool isAbstract;
};

struct ClassCallbacks
{
    ClassCallback registerClass;
    ClassCallback staticInitialize;
    ClassCallback graphicsInitialize;
    ClassCallback cleanup;
};

// Stores the four callbacks at the class ID. A second call for one ID logs and replaces them.
void RegisterClassID(int classID, ClassCallback registerClass, ClassCallback staticInitialize,
                     ClassCallback graphicsInitialize, ClassCallback cleanup);
// Enters a record and its name; ignored when the ID already has one. IDs outside 0..235 are refused
// with an error, since the derivation table cannot hold them.
void RegisterClass(int classID, int baseClassID, const char* name, size_t instanceSize,
                   ObjectFactory factory, bool isAbstract);

const ClassRecord* FindClassRecord(int classID);
// The empty text for an unknown ID.
const char* GetClassName(int classID);
// -1 for an unknown name.
int StringToClassID(const char* name);
inline int ManagerNameToClassID(const char* name) { return StringToClassID(name); }
// 0 when the class has no base record.
int GetSuperClassID(int classID);
bool IsDerivedFrom(int derivedClassID, int baseClassID);
// The derivation table's bits (null before InitializeClassRegistry), for the inline test below.
extern const uint64_t* g_ClassDerivationBits;
// IsDerivedFrom for a base class ID known to be in range: one bit of the table.
inline bool IsDerivedFromInRangeBase(int derivedClassID, int baseClassID)
{
    if (unsigned(derivedClassID) > unsigned(kMaxClassID) || !g_ClassDerivationBits)
        return false;
    const size_t bit = size_t(derivedClassID) * kClassIDCount + size_t(baseClassID);
    return (g_ClassDerivationBits[bit >> 6] >> (bit & 63)) & 1;
}
bool IsClassRegistered(int classID);
// Appends every registered class derived from the base (the base included) in ascending ID;
// with onlyConcrete the abstract classes are left out.
void FindDerivedClassIDs(int baseClassID, std::vector<int>& output, bool onlyConcrete);
// The highest class ID that has a record (-1 when none).
int GetLargestRegisteredClassID();
size_t GetRegisteredClassCount();

// Runs every class's RegisterClassID (the class list, then the module hooks).
void RegisterAllClasses();
// Runs the register callbacks in ascending class ID and builds the bit tables.
void InitializeClassRegistry();
void RunClassStaticInitializers();
void RunClassGraphicsInitializers();
// Runs the clean-ups and frees the class-callback table.
void RunClassStaticCleanups();

// What a subsystem supplies for a class it implements: size, factory and the class's own hooks.
struct ClassImplementation
{
    int classID;
    size_t instanceSize;
    ObjectFactory factory;
    ClassCallback staticInitialize;
    ClassCallback graphicsInitialize;
    ClassCallback cleanup;
};

// Each subsystem that implements engine classes has one hook that calls RegisterClassImplementation
// for each of its classes, from an explicit list. RegisterAllClasses runs the hooks of
// ObjectsRegistration.cpp first, then the engine modules' hooks added here before start-up.
void RegisterClassImplementation(const ClassImplementation& implementation);
// Whether an implementation of the class was registered (during registration: so far).
bool HasClassImplementation(int classID);
typedef void (*ClassRegistrationHook)();
void AddModuleClassRegistrationHook(ClassRegistrationHook hook);

// Forgets every record, callback and implementation; for shut-down and tests that restart.
void ResetClassRegistry();
