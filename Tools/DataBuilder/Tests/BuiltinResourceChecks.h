#pragma once

// The built-in shaders and materials of a started player, as the content builder wrote them: the
// error shader from the built-in table is the default shader, the name map finds the blit, sprite,
// error and standard diffuse shaders, the default diffuse material is made on "Diffuse" and the
// sprite material resolves with its shader. Prints one line per failed check; answers the count.
int CheckBuiltinShadersAndMaterials();
