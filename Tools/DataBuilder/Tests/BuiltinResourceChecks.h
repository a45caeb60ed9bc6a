#pragma once

// The built-in shaders and materials of a started player, as the content builder wrote them: the
// error shader from the built-in table is the default shader, the name map finds the blit, sprite,
// error and standard diffuse shaders, the default diffuse material is made on "Diffuse" and the
// sprite material resolves with its shader. Prints one line per failed check; answers the count.
int CheckBuiltinShadersAndMaterials();

// The built-in meshes: CreatePrimitive of each of the six types asks the built-in resources for the
// mesh its recipe names and finds it, with the shape's vertex count, bounds and one triangle
// submesh; the four older rows hold the same shapes. Prints one line per failed check; answers the count.
int CheckBuiltinMeshes();

// The built-in skin: row 11000 loads as a script object of the engine's GUISkin class; no other
// skin index answers. Prints one line per failed check; answers the count.
int CheckBuiltinSkin();
