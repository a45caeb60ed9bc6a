#pragma once

// The shader and material asset classes (Shader, Material, ScriptMapper, ComputeShader,
// ProgramSource). Called from the player's start-up; their player-hook rows are filled by
// RegisterMaterialPlayerHooks (Runtime/Player/HookOwners/MaterialPlayerHooks.h).

// Adds the classes' registration hook (before the object model's registration runs; once).
void RegisterMaterialClasses();
