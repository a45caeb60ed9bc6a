#include "Runtime/Objects/ClassRegistry.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>
#include <map>

namespace
{
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct ListedClass
{
    int classID;
    const char* name;
    int baseClassID;
    bool isAbstract;
};

const ListedClass kListedClasses[] = {
#define VOREL_LISTED_CLASS_ROW(id, name, base, abstract) {id, #name, base, abstract},
    VOREL_CLASS_LIST(VOREL_LISTED_CLASS_ROW)
#undef VOREL_LISTED_CLASS_ROW
};

const ListedClass* FindListedClass(int classID)
{
    for (const ListedClass& entry : kListedClasses)
        if (entry.classID == classID)
            return &entry;
    return nullptr;
}

struct ClassRegistryState
{
    ClassRecord* records[kClassIDCount] = {};
    std::map<const char*, int, CStringLess> names;
    std::vector<ClassCallbacks> callbacks;
    ClassImplementation implementations[kClassIDCount] = {};
    bool hasImplementation[kClassIDCount] = {};
    std::vector<ClassRegistrationHook> moduleHooks;
    // Bit (d * kClassIDCount + b): class d is class b or derives from it.
    std::vector<uint64_t> derivation;
    uint64_t registered[(kClassIDCount + 63) / 64] = {};
    int largestClassID = -1;
    size_t recordCount = 0;
};

ClassRegistryState& Registry()
{
    static ClassRegistryState* state = new ClassRegistryState();
    return *state;
}

bool InClassRange(int classID) { return classID >= 0 && classID <= kMaxClassID; }

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VOREL_MALLOC(kMemManager, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

// The register callback of a listed class: its base first, then its own record with the
// implementation its subsystem supplied (or none: a class that is not built has no factory).
void RegisterListedClassByID(int classID)
{
    const ListedClass* entry = FindListedClass(classID);
    if (!entry)
        return;
    ClassRegistryState& registry = Registry();
    if (entry->baseClassID >= 0 && !FindClassRecord(entry->baseClassID) &&
        size_t(entry->baseClassID) < registry.callbacks.size() &&
        registry.callbacks[entry->baseClassID].registerClass)
        registry.callbacks[entry->baseClassID].registerClass();
    const bool built = registry.hasImplementation[classID];
    const ClassImplementation& implementation = registry.implementations[classID];
    RegisterClass(classID, entry->baseClassID, entry->name, built ? implementation.instanceSize : 0,
                  built ? implementation.factory : nullptr, entry->isAbstract);
}

template<int ID>
void RegisterListedClass()
{
    RegisterListedClassByID(ID);
}

}

// Defined in ObjectsRegistration.cpp: the implementations of the classes of this folder.
void RegisterObjectsClassImplementations();

void RegisterClassID(int classID, ClassCallback registerClass, ClassCallback staticInitialize,
                     ClassCallback graphicsInitialize, ClassCallback cleanup)
{
    if (!InClassRange(classID))
    {
        VOREL_ERROR(FormatString("ClassID: %d is outside the range 0..%d and cannot be registered", classID,
                                 kMaxClassID));
        return;
    }
    std::vector<ClassCallbacks>& table = Registry().callbacks;
    if (table.size() < size_t(classID) + 1)
        table.resize(classID + 1, ClassCallbacks{});
    ClassCallbacks& entry = table[classID];
    if (entry.registerClass || entry.staticInitialize || entry.graphicsInitialize || entry.cleanup)
        WriteLogEntry(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID).c_str(),
                      0, "", __LINE__, kLogModeError | kLogModeFatal | kLogModeReport);
    entry = ClassCallbacks{registerClass, staticInitialize, graphicsInitialize, cleanup};
}

void RegisterClass(int classID, int baseClassID, const char* name, size_t instanceSize, ObjectFactory factory,
                   bool isAbstract)
{
    if (!InClassRange(classID))
    {
        VOREL_ERROR(FormatString("Class '%s' has the class ID %d outside the range 0..%d; it is not registered",
                                 name, classID, kMaxClassID));
        return;
    }
    ClassRegistryState& registry = Registry();
    if (registry.records[classID])
        return;
    ClassRecord* record = new ClassRecord();
    record->base = InClassRange(baseClassID) ? registry.records[baseClassID] : nullptr;
    record->factory = factory;
    record->classID = classID;
    record->name = CopyName(name);
    record->instanceSize = instanceSize;
    record->isAbstract = isAbstract;
    registry.records[classID] = record;
    registry.names.insert(std::make_pair(record->name, classID));
    registry.recordCount++;
    if (classID > registry.largestClassID)
        registry.largestClassID = classID;
}

const ClassRecord* FindClassRecord(int classID)
{
    return InClassRange(classID) ? Registry().records[classID] : nullptr;
}

const char* GetClassName(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record ? record->name : "";
}

int StringToClassID(const char* name)
{
    if (!name)
        return -1;
    const ClassRegistryState& registry = Registry();
    auto found = registry.names.find(name);
    return found == registry.names.end() ? -1 : found->second;
}

int GetSuperClassID(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return record && record->base ? record->base->classID : 0;
}

bool IsDerivedFrom(int derivedClassID, int baseClassID)
{
    if (!InClassRange(derivedClassID) || !InClassRange(baseClassID))
        return false;
    const std::vector<uint64_t>& table = Registry().derivation;
    if (table.empty())
        return false;
    const size_t bit = size_t(derivedClassID) * kClassIDCount + size_t(baseClassID);
    return (table[bit >> 6] >> (bit & 63)) & 1;
}

bool IsClassRegistered(int classID)
{
    return InClassRange(classID) && ((Registry().registered[classID >> 6] >> (classID & 63)) & 1);
}

void FindDerivedClassIDs(int baseClassID, std::vector<int>& output, bool onlyConcrete)
{
    const ClassRegistryState& registry = Registry();
    for (int id = 0; id <= kMaxClassID; ++id)
    {
        const ClassRecord* record = registry.records[id];
        if (!record || !IsDerivedFrom(id, baseClassID))
            continue;
        if (onlyConcrete && record->isAbstract)
            continue;
        output.push_back(id);
    }
}

int GetLargestRegisteredClassID() { return Registry().largestClassID; }

size_t GetRegisteredClassCount() { return Registry().recordCount; }

void RegisterClassImplementation(const ClassImplementation& implementation)
{
    const int id = implementation.classID;
    if (!InClassRange(id) || !FindListedClass(id))
    {
        VOREL_ERROR(FormatString("A class implementation names the class ID %d, which is not in the class list", id));
        return;
    }
    ClassRegistryState& registry = Registry();
    registry.implementations[id] = implementation;
    registry.hasImplementation[id] = true;
}

bool HasClassImplementation(int classID) { return InClassRange(classID) && Registry().hasImplementation[classID]; }

void AddModuleClassRegistrationHook(ClassRegistrationHook hook)
{
    if (hook)
        Registry().moduleHooks.push_back(hook);
}

void RegisterAllClasses()
{
    RegisterObjectsClassImplementations();
    for (ClassRegistrationHook hook : Registry().moduleHooks)
        hook();

    ClassRegistryState& registry = Registry();
#define VOREL_REGISTER_LISTED_CLASS(id, name, base, abstract)                                                   \
    RegisterClassID(id, &RegisterListedClass<id>,                                                               \
                    registry.hasImplementation[id] ? registry.implementations[id].staticInitialize : nullptr,   \
                    registry.hasImplementation[id] ? registry.implementations[id].graphicsInitialize : nullptr, \
                    registry.hasImplementation[id] ? registry.implementations[id].cleanup : nullptr);
    VOREL_CLASS_LIST(VOREL_REGISTER_LISTED_CLASS)
#undef VOREL_REGISTER_LISTED_CLASS
}

void InitializeClassRegistry()
{
    ClassRegistryState& registry = Registry();
    // A register callback may register its base out of order; iterate by index since the table
    // does not change size here.
    for (size_t id = 0; id < registry.callbacks.size(); ++id)
        if (registry.callbacks[id].registerClass)
            registry.callbacks[id].registerClass();

    registry.derivation.assign((size_t(kClassIDCount) * kClassIDCount + 63) / 64, 0);
    std::memset(registry.registered, 0, sizeof(registry.registered));
    for (int i = 0; i <= kMaxClassID; ++i)
    {
        const ClassRecord* record = registry.records[i];
        if (!record)
            continue;
        registry.registered[i >> 6] |= uint64_t(1) << (i & 63);
        for (const ClassRecord* walk = record; walk; walk = walk->base)
        {
            const size_t bit = size_t(i) * kClassIDCount + size_t(walk->classID);
            registry.derivation[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
    }
    g_ClassDerivationBits = registry.derivation.data();
}

void RunClassStaticInitializers()
{
    const std::vector<ClassCallbacks>& table = Registry().callbacks;
    for (size_t id = 0; id < table.size(); ++id)
        if (table[id].staticInitialize)
            table[id].staticInitialize();
}

void RunClassGraphicsInitializers()
{
    const std::vector<ClassCallbacks>& table = Registry().callbacks;
    for (size_t id = 0; id < table.size(); ++id)
        if (table[id].graphicsInitialize)
            table[id].graphicsInitialize();
}

void RunClassStaticCleanups()
{
    std::vector<ClassCallbacks>& table = Registry().callbacks;
    for (size_t id = 0; id < table.size(); ++id)
        if (table[id].cleanup)
            table[id].cleanup();
    std::vector<ClassCallbacks>().swap(table);
}

void ResetClassRegistry()
{
    ClassRegistryState& registry = Registry();
    for (ClassRecord*& record : registry.records)
    {
        if (!record)
            continue;
        MemFree(const_cast<char*>(record->name), kMemManager);
        delete record;
        record = nullptr;
    }
    registry.names.clear();
    std::vector<ClassCallbacks>().swap(registry.callbacks);
    g_ClassDerivationBits = nullptr;
    std::vector<uint64_t>().swap(registry.derivation);
    std::memset(registry.registered, 0, sizeof(registry.registered));
    std::memset(registry.hasImplementation, 0, sizeof(registry.hasImplementation));
    registry.largestClassID = -1;
    registry.recordCount = 0;
}

const uint64_t* g_ClassDerivationBits = nullptr;
