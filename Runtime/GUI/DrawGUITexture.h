#pragma once

// Textured screen rectangles: the immediate-mode GUI's texture drawing and the script call that
// draws a texture on the screen go through DrawGUITexture. The caller has loaded the pixel
// matrix; x grows right and y down (the first vertex row is the rectangle's y + height, which takes
// the source rectangle's bottom). Coordinates round half away from zero to whole pixels. The
// shared GUI texture material is made on first need from the built-in "Internal-GUITexture.shader".
// Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Textures/Image.h"

#include <cstdint>

class Material;
class Shader;
class Texture;
namespace Tintscript { class PropertySheet; }

// round: add 0.5 (subtract below zero) and truncate toward zero.
int RoundGUICoordinate(float value);

// Draws texture into screen with the source rectangle (texture coordinates) and pixel borders
// (nine slices when any border is set), every vertex in colour, through material or the shared
// GUI texture material. A null texture logs "DrawGUITexture: texture is null" and draws nothing.
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITextureSimple(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material);
void DrawGUITextureWithBorders(const Rectf& screen, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                               int bottomBorder, ColorRGBA32 color, Material* material);

// The shared GUI texture material and its shader, made on first need (null when the built-in
// shader is missing); ForgetGUITextureMaterial drops both (the GUITexture class clean-up).
Material* GetGUITextureMaterial();
Shader* GetGUITextureShader();
void ForgetGUITextureMaterial();
// Makes the shared material from this shader instead of the built-in one (tests and tools; null
// goes back to the built-in lookup). The caller keeps the shader alive while it is set.
void SetGUITextureShader(Shader* shader);

// The texture's scale for sampling a padded copy: data size over uploaded size after the mip-limit
// shift when the texture is two-dimensional, width or height is not a power of two and the device
// cannot take that size; false (scale 1, 1) otherwise. width and height are the data size to test.
bool GetGUITexturePaddingScale(const Texture& texture, int width, int height, float& fx, float& fy);
// Binds texture to "_MainTex" of the sheet with the scale and offset of its UV scale (times the
// padding scale, sampling the unscaled copy, when GetGUITexturePaddingScale says so).
void ApplyGUITextureToSheet(Tintscript::PropertySheet& sheet, Texture* texture);
// The interned "_MainTex".
int GetGUIMainTexName();
