#pragma once

// Base of every engine object: instance ID, the flag word (class ID, persistent bit, hide flags,
// memory label), the head of its event list and the link to its managed wrapper. Objects are
// made by Object::Produce from a class ID and freed by the Delete/Destroy functions below; the
// instance-ID map takes IDs back to live objects. The main thread reads the map without locking;
// every other thread goes through the object-registry mutex (LockObjectCreation).

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/ClassList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
struct EventEntry;

// How an object is being created, passed to factories and to Object::Produce.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,           // main thread: the new object is entered in the map at once
    kCreateObjectFromNonMainThread = 1, // loading thread: entered later, when it is integrated
    kCreateObjectDefaultNoLock = 2      // the caller already holds the object-registry mutex
};

// Bits of the mode passed to Object::AfterLoad.
typedef int AwakeFromLoadMode;
enum : int
{
    kAwakeDefault = 0,                    // created from code (after Reset)
    kAwakeDidLoadFromDisk = 1,            // read from a serialized file on the main thread
    kAwakeDidLoadThreaded = 2,            // read on the loading thread, integrated on the main thread
    kAwakeInstantiateOrCreateFromCode = 4,// engine-created game objects and clones
    kAwakeActivate = 8,                   // activation of a hierarchy
    kAwakeAnimation = 16                  // a field was written by animation
};

// Event codes sent through an object's event list.
enum ObjectEventCode
{
    kEventBecameVisible = 0,
    kEventBecameInvisible = 1,
    kEventWillDestroy = 2,
    kEventAnimatorClearBindings = 3
};

class Object
{
public:
    // Initial state: ID 0, no event list, no wrapper, the label in bits 0-12, not persistent.
    Object(MemoryLabel label, ObjectCreationMode mode);
    // Unlinks the managed wrapper when one is linked.
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations; the defaults do nothing or answer the neutral value.
    virtual bool CleanupBeforeDestroy() { return false; }
    virtual void AfterLoad(AwakeFromLoadMode mode) {}
    virtual void AwakeOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetAfterCreate() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool BooleanClassQuery() const { return false; }
    // Stores flags & 0xF in bits 15-18.
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassID() const { return ClassID::Object; }
    virtual bool HasScriptSerialization() const { return false; }
    // The four visits of the class's field walk (the Transfer template of each class).
    virtual void TransferWrite(BinaryWriteTransfer& transfer) {}
    virtual void TransferRead(BinaryReadTransfer& transfer) {}
    virtual void TransferRemap(PPtrRemapTransfer& transfer) {}
    virtual void TransferTypeTree(TypeTreeTransfer& transfer) {}

    static constexpr int kClassID = ClassID::Object;
    static const char* GetClassStringStatic() { return "Object"; }
    // The Object part of every class's field walk: no fields.
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    // Flag word layout.
    enum : uint32_t
    {
        kMemLabelBits = 0x1FFFu,
        kAnimatedBit = 1u << 14,     // a transform that a legacy animation's curves write
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu << kHideFlagsShift,
        kPersistentBit = 1u << 19,
        kClassIDShift = 20
    };

    int GetInstanceID() const { return m_InstanceID; }
    uint32_t GetFlagWord() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Flags & kMemLabelBits); }
    int GetHideFlags() const { return int((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    bool IsAnimated() const { return (m_Flags & kAnimatedBit) != 0; }
    void SetAnimated(bool animated)
    {
        m_Flags = animated ? (m_Flags | kAnimatedBit) : (m_Flags & ~uint32_t(kAnimatedBit));
    }
    // The class ID written when the object was registered (0 before).
    int GetCachedClassID() const { return int(m_Flags >> kClassIDShift); }
    // The registered name of the cached class ID.
    const char* GetClassName() const;
    bool IsDerivedFromClassID(int baseClassID) const;

    EventEntry*& GetEventListHead() { return m_EventList; }
    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }
    void* GetCachedScriptingObject() const { return m_ManagedWrapper; }

    // Links (or, with null, unlinks) the managed wrapper through the scripting hooks.
    static void SetCachedScriptingObject(Object& object, void* wrapper);
    static void SetIsPersistent(Object& object, bool persistent);

    // Creates an object of a class. With instanceID 0 it gets the next run-time ID; otherwise the
    // given ID, entered in the map in modes 0 and 2 and left out in mode 1. Null for an unknown
    // class, a class without factory, or a factory that yields nothing.
    static Object* Produce(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode);

    // The next run-time ID, the class ID and a place in the map, under the mutex.
    static void AllocateInstanceID(Object& object);
    // Enters (ID, object); the first entry of an ID stays. The caller holds the mutex or is alone.
    static void InsertIntoInstanceIDMap(Object& object);
    // Event code 2 to the event list, list freed, map entry erased, ID 0.
    static void UnregisterFromRegistry(Object& object);

    void WriteClassIDIntoFlags(int classID);

private:
    int32_t m_InstanceID;
    uint32_t m_Flags;
    EventEntry* m_EventList;
    uint32_t m_ScriptingHandle;
    void* m_ManagedWrapper;
};

// Registry operations.
void RegisterLoadedObject(Object& object);          // InsertIntoInstanceIDMap under the mutex
void RegisterObjectWithClassID(Object& object);     // class ID into the flags, insert; mutex held
void DeleteObjectUnlocked(Object* object);          // unregister, clean up, destroy, free under its label
void DeleteObjectLocked(Object* object);            // the same under the mutex
void DeleteObjectAndUnpersist(Object* object);      // detach from its file (mode 1), then delete
void DestroyObjectByInstanceID(int instanceID);     // detach (mode 0), delete the loaded object
void DestroyObjectMemory(Object* object);           // clean-up, destructor and free (already unregistered)
void LockObjectCreation();
void UnlockObjectCreation();
// A try-lock probe for diagnostics and tests: true when a thread other than the caller holds the
// object-creation lock.
bool IsObjectCreationLockedByOtherThread();
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

Object* InstanceIDToObjectNoLock(int instanceID);
Object* InstanceIDToObjectThreadSafe(int instanceID);
// Map lookup, else loads a positive ID through the persistent manager. ID 0 gives null.
Object* DereferencePPtr(int instanceID);
inline Object* InstanceIDToObjectOrLoad(int instanceID) { return DereferencePPtr(instanceID); }
Object* LoadObjectByInstanceID(int instanceID);
// How many loads LoadObjectByInstanceID has handed to the persistent manager (diagnostics, tests).
size_t GetObjectLoadAttemptCount();
// Any thread: the main thread dereferences; others look up under the mutex, else load unintegrated.
Object* LoadObjectFromInstanceIDThreaded(int instanceID);
bool IsObjectAvailable(int instanceID);
// Counts the objects taken out of the instance-ID map (and the map's release). An object found
// for an ID stays that ID's object while the count is unchanged, so a caller may keep the pointer
// and look again only when the count moves.
uint32_t GetObjectRemovalCount();
// Sets to 0 each ID that is present in the map.
void ClearLoadedInstanceIDs(int* instanceIDs, size_t count);
void InstanceIDToFileAndLocalID(int instanceID, int& fileIndex, int& localID);
int FileAndLocalIDToInstanceID(int fileIndex, int localID);

// Every object of the map derived from the class; the output may be null (count only). Sorted by
// ascending instance ID when asked.
size_t FindObjectIDsOfClassID(int classID, std::vector<int>* output, bool sort);
size_t FindObjectsOfClassID(int classID, std::vector<Object*>* output, bool sort);
size_t GetLiveObjectCount();

// Moves the run-time counter to -10000 when it is above; called once the global managers exist.
void LowerRuntimeInstanceIDCounter();
// The counter's current value (the last run-time ID handed out, or the start value -10).
int GetRuntimeInstanceIDCounter();
// Puts the counter back (tests that check the numbering start from -10).
void SetRuntimeInstanceIDCounterForTests(int value);

// The thread that ran engine initialisation; IsMainThread compares the calling thread with it.
void SetObjectModelMainThread();
bool IsObjectModelMainThread();

// Creation of the registry tables (class maps, bit tables, instance-ID map) and their release,
// run by the start-up and shut-down callbacks.
void CreateObjectRegistries();
void DestroyObjectRegistries();

// Frees a record that a factory allocated, after its destructor ran.
void FreeObjectRecord(void* record, MemoryLabel label);
// Memory for a factory: size bytes under the label, aligned for any object.
void* AllocateObjectRecord(size_t size, MemoryLabel label);

// Typed helper: the object when its class derives from T, else null.
template<class T>
T* InstanceIDToObjectOfClass(int instanceID)
{
    Object* object = DereferencePPtr(instanceID);
    return object && object->IsDerivedFromClassID(T::kClassID) ? static_cast<T*>(object) : nullptr;
}
