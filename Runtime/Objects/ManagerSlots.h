#pragma once

// The manager-context slots: X(slot, class name). Slots 0-16 hold global managers that live for the
// whole run; slots 17-21 hold the managers of the loaded scene.
#define VOREL_MANAGER_SLOT_LIST(X) \
    X(0, PlayerSettings)           \
    X(1, InputManager)             \
    X(2, TagManager)               \
    X(3, AudioManager)             \
    X(4, ScriptMapper)             \
    X(5, MonoManager)              \
    X(6, GraphicsSettings)         \
    X(7, TimeManager)              \
    X(8, DelayedCallManager)       \
    X(9, PhysicsManager)           \
    X(10, BuildSettings)           \
    X(11, QualitySettings)         \
    X(12, ResourceManager)         \
    X(13, NetworkManager)          \
    X(14, MasterServerInterface)   \
    X(15, NavMeshLayers)           \
    X(16, Physics2DSettings)       \
    X(17, SceneSettings)           \
    X(18, RenderSettings)          \
    X(19, HaloManager)             \
    X(20, LightmapSettings)        \
    X(21, NavMeshSettings)

namespace ManagerSlot
{
enum : int
{
#define VOREL_MANAGER_SLOT_ENUM(slot, name) name = slot,
    VOREL_MANAGER_SLOT_LIST(VOREL_MANAGER_SLOT_ENUM)
#undef VOREL_MANAGER_SLOT_ENUM
};
}

enum : int
{
    kManagerSlotCount = 22,
    kGlobalManagerSlotCount = 17,  // slots 0-16
    kFirstLevelManagerSlot = 17
};

// The five managers loaded before graphics start-up, in load order.
const int kPreloadManagerSlots[5] = {ManagerSlot::PlayerSettings, ManagerSlot::InputManager,
                                     ManagerSlot::BuildSettings, ManagerSlot::GraphicsSettings,
                                     ManagerSlot::QualitySettings};
