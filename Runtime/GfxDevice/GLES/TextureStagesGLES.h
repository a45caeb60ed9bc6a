#pragma once

// Texture binding and the fixed-function texture stages of the GLES devices. Engine texture IDs
// become GL names through GLTextureNameMap; binds are filtered per unit by GL name and
// glActiveTexture by the mirrored unit. Main thread only.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureStageDesc.h"

struct DeviceStateGLES20;

// The stage descriptions of the device interface, under the names the GLES code uses.
using TexEnvColorRefGLES = TexEnvColorRef;
using TextureStageDescGLES = TextureStageDesc;

// The combiner record handed out as the device's TextureCombinersHandle.
struct TextureCombinersGLES
{
    int stageCount;
    TextureStageDescGLES* stages;
};

// None when the stage count plus 3 reaches the maximum of vertex attributes (texture
// coordinates use attributes 3 and up).
TextureCombinersGLES* CreateTextureCombinersGLES(int count, const TextureStageDescGLES* stages);
void DeleteTextureCombinersGLES(TextureCombinersGLES*& combiners);

// The vector property's value when the reference names one, else the components.
void ResolveTexEnvColor(const TexEnvColorRefGLES& ref, const Tintscript::PropertySheet* sheet, float out[4]);

// Resolves the stages' texture environments and colours against the sheet, then applies them.
void SetTextureCombinersGLES(DeviceStateGLES20& state, const TextureCombinersGLES& combiners,
                             const Tintscript::PropertySheet* sheet);
// Binds each stage's texture and transform, records colours and combiners, leaves program mode.
void SetTexturesThreadableGLES(DeviceStateGLES20& state, const TextureCombinersGLES& combiners,
                               const TexEnvData* textures, const Vector4f* colors);

// The recorded GL name of the ID when it is not 0; else a new name, recorded.
unsigned GetOrCreateGLTextureName(TextureID texture);
// Binds the texture on the unit through the unit mirror: a texture the unit already holds costs
// no call, and the active unit changes only for a bind.
void SetTextureGLES(DeviceStateGLES20& state, int unit, TextureID texture, int dimension);
// The texture bound on unit 0 with unit 0 active, for the code that sets its parameters or data.
void BindTextureForEditingGLES(DeviceStateGLES20& state, TextureID texture, int dimension);
void SetTextureParamsGLES(DeviceStateGLES20& state, TextureID texture, int dimension, int filter, int wrap,
                          int anisoLevel, bool hasMipMap);
void SetTextureTransformGLES(DeviceStateGLES20& state, int unit, int dimension, int texGen, bool identity,
                             const float matrix[16]);

bool IsPositionRequiredForTexGenGLES(const DeviceStateGLES20& state, int unit);
bool IsNormalRequiredForTexGenGLES(const DeviceStateGLES20& state, int unit);
bool IsPositionRequiredForTexGenAnyGLES(const DeviceStateGLES20& state);
bool IsNormalRequiredForTexGenAnyGLES(const DeviceStateGLES20& state);
// Fixed-function state only (no program bound): an active unit with generated coordinates, or
// with a projective texture matrix.
bool UsesTexGenUnitsGLES(const DeviceStateGLES20& state);
bool UsesProjectiveTextureUnitsGLES(const DeviceStateGLES20& state);
