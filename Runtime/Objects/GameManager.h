#pragma once

// Engine-wide settings and services are GameManager objects, reached through the manager context:
// 22 fixed slots (ManagerSlots.h) with the class ID each slot holds. Global managers (slots 0-16)
// are loaded from the main data file at start-up, created from code when missing; scene managers
// (slots 17-21) are rebound after every scene load. Main thread only.

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectDefines.h"

#include <string>
#include <vector>

class AwakeQueue;

class GameManager : public Object
{
    VOREL_OBJECT_CLASS(GameManager, Object)

public:
    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Clears every slot of the context that holds this manager.
    ~GameManager() override;

    // Called when the player quits (slots 13 and 14 only).
    virtual void BeforeQuit() {}
    // Called once per frame by the player loop (slots 13 and 14 only).
    virtual void FrameUpdate() {}
};

class LevelGameManager : public GameManager
{
    VOREL_OBJECT_CLASS(LevelGameManager, GameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return ::GetClassName(GetClassID()); }
};

class GlobalGameManager : public GameManager
{
    VOREL_OBJECT_CLASS(GlobalGameManager, GameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return ::GetClassName(GetClassID()); }
};

template<class TransferFunction>
void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

struct ManagerContext
{
    Object* managers[kManagerSlotCount];
    int classIDs[kManagerSlotCount];
};

ManagerContext& GetManagerContext();
namespace ManagerContextDetail
{
// The slots behind GetManagerContext(), declared here only for the inline read below.
extern ManagerContext g_Context;
}
// Slot contents; callers pass 0-21 (anything else gives null). Inline: the script queries look their
// manager up on every call.
inline Object* GetManagerFromContext(int slot)
{
    return slot >= 0 && slot < kManagerSlotCount ? ManagerContextDetail::g_Context.managers[slot] : nullptr;
}
inline Object* GetManagerPtrFromContext(int slot) { return GetManagerFromContext(slot); }
inline Object* GetManagerFromContextRaw(int slot) { return GetManagerFromContext(slot); }
void SetManagerPtrInContext(int slot, Object* manager);
// True in the player from start to end; the setter exists for tests of the playing-only paths.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// Sets every slot's class ID from its class name (-1 when the name is not registered).
void InitializeManagerClassIDs();

// Loads the five preload managers from the file; error empty on success.
void PreloadGlobalGameManagers(std::string& error, const std::string& path);
// Loads slots 0-16 (creating missing managers from code) and checks the context.
void PlayerLoadGlobalManagers(std::string& error, const std::string& path);
// After a scene load: awakens bucket 0 of the queue and rebinds all 22 slots.
void BindGlobalManagersToContext(AwakeQueue& queue);
// Instance IDs of the slot managers derived from LevelGameManager, in slot order.
void CollectGlobalManagers(std::vector<int>& output);
// Destroys those scene managers.
void CleanupGlobalManagers();

// Produce, Reset, AfterLoad(0), SetName(class name) under label "BaseObject"; null when the class
// cannot be produced.
Object* CreateGameManagerFromCode(int classID);

// The immediate destruction the manager clean-up uses. The component rules install the full form;
// the default refuses while immediate destruction is disabled and otherwise deletes the object.
typedef void (*DestroyObjectImmediateFunction)(Object* object, bool allowDestroyingAssets);
void SetDestroyObjectImmediateFunction(DestroyObjectImmediateFunction function);
void DestroyObjectImmediate(Object* object, bool allowDestroyingAssets);
