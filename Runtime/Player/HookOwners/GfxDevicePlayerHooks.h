#pragma once

// The graphics device's rows of the player hooks: whether a device exists and the frame
// operations of the global device. Without a device every row answers its empty value (valid,
// ready, nothing drawn or presented). Called from the player's start-up (RegisterPlayerHookOwners).
void RegisterGfxDevicePlayerHooks();
