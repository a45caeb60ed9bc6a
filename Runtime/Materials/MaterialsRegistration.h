#pragma once

// The shader and material asset classes (Shader, Material, ScriptMapper, ComputeShader,
// ProgramSource) and their rows of the player hooks. Called from the player's start-up.

// Adds the classes' registration hook (before the object model's registration runs; once).
void RegisterMaterialClasses();
// Fills the shader rows of the player hooks: the shader runtime's set-up, the error shader's
// look-up, the class clean-up, the queued default replacement and the materials' sheet drop.
void RegisterMaterialPlayerHooks();
