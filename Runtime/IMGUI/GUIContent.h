#pragma once

// What a control shows: text, tooltip and image, and the process-wide resources GUI drawing uses
// (the clip texture that masks every GUI draw, the clip, blit and clip-text materials, the
// built-in skins). Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Text/UTF16String.h"

class Material;
class Object;
class Texture;
class Texture2D;
class TextMeshGenerator;
struct ColorRGBA32;

struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    int m_Image = 0; // texture instance ID; 0 = none
};

// Hide flags of the drawing resources (hidden, not saved).
enum { kGUIResourceHideFlags = 13 };

// The 16 x 16 one-byte clip texture with its transparent one-texel frame, made on first use.
Texture2D* GetGUIClipTexture();
// The clip texture becomes the global "_GUIClipTexture", its coordinates generated from
// "_GUIClipTextureMatrix" (mode 3). Run by the first material request.
void InitializeGUIClipTexture();
// Destroys the clip texture and the three materials; the next request makes them again (for a
// device change).
void CleanupGUIDrawingResources();
Material* GetGUIClipMaterial();
Material* GetGUIBlitMaterial();
Material* GetGUIClipTextMaterial();

// a becomes its intersection with b; an empty or invalid width or height becomes 0.
void RectIntersect(Rectf& a, const Rectf& b);
// A texture through the clip material: DrawGUITextureWithBorders (nine slices when a border is set,
// else one quad); nothing without a texture, the material or a device.
void DrawClippedTexture(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                        const ColorRGBA32& color);
// A cached text layout at its offset for rect through the clip-text material.
void DrawClippedText(const Rectf& rect, TextMeshGenerator& layout);

// Slot 0 loads the built-in "GameSkin/GameSkin.guiskin" (null while that resource is absent);
// slots 1 and 2 and other indices answer null.
Object* GetBuiltinSkin(int index);
Object* GetDefaultSkin();
