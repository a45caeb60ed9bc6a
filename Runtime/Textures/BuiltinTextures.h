#pragma once

// The textures the engine generates at graphics start-up and binds to the device's built-in texture
// environments: white, black, flat bump, red, gray, the grayscale ramp, random rotations, the halo
// falloff, the light attenuation ramp, a neutral default texture per dimension and the LOD dither
// mask. They are hidden (hide flags 13): never saved nor shown. InitBuiltinTextures needs a device
// and runs once until CleanupBuiltinTextures. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Cubemap;
class Texture2D;
class Texture3D;
struct Vector3f;

// The hide flags every built-in texture carries.
constexpr int kBuiltinTextureHideFlags = 13;

// Fill routines: called once per pixel, in row order, with the pixel's bytes.
typedef void (*BuiltinTextureFill2D)(uint8_t* pixel, int x, int y, int width, int height);
typedef void (*BuiltinTextureFill2D16)(uint16_t* pixel, int x, int y, int width, int height);
typedef void (*BuiltinTextureFill3D)(uint8_t* pixel, int x, int y, int z, int width, int height, int depth);
// direction: the unit vector from the cube's centre through the texel's centre.
typedef void (*BuiltinTextureFillCube)(uint8_t* pixel, const Vector3f& direction);

// Creates the textures in their fixed order, fills the default-texture table and binds the built-in
// environments. A second call does nothing.
void InitBuiltinTextures();
// Destroys the textures and clears the guard, the default-texture table and the bindings, so that a
// later start-up makes them again (the same way: the rotation generator starts from its seed).
void CleanupBuiltinTextures();

// Null before InitBuiltinTextures and after CleanupBuiltinTextures.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
TextureID GetBlackTextureID();

// Hidden textures filled pixel by pixel and uploaded; null when the texture cannot be made.
// withMipMaps builds the chain from level 0 before the upload.
Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTextureFill2D fill,
                                  bool withMipMaps);
Texture2D* CreateBuiltinTexture2D16(int width, int height, TextureFormat format, BuiltinTextureFill2D16 fill,
                                    bool withMipMaps);
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTextureFill3D fill);
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinTextureFillCube fill);

// The generator of the random-rotation texture: xorshift over four 32-bit words, the state seeded
// from one word (word 0 the seed, each next word the previous x 1812433253 + 1).
class BuiltinTextureRandom
{
public:
    explicit BuiltinTextureRandom(uint32_t seed = 0) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t Get();

private:
    uint32_t m_X, m_Y, m_Z, m_W;
};

// The generator the random-rotation texture draws from (seeded with 0 at program start).
BuiltinTextureRandom& GetBuiltinTextureRandom();
