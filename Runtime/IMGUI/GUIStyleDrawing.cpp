// The drawing half of the GUI style record: state choice, background, image and text placement,
// masking through the clip texture, the default font, and the shared drawing resources.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GUIStyle.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
Texture2D* s_ClipTexture = nullptr;
Material* s_ClipMaterial = nullptr;
Material* s_BlitMaterial = nullptr;
Material* s_ClipTextMaterial = nullptr;
bool s_ClipTextureBound = false;
int s_DefaultFont = 0;
int s_BuiltinSkins[3] = {0, 0, 0};
bool s_BuiltinSkinLookedUp = false;

enum { kBorder, kMargin, kPadding, kOverflow };
enum { kNormal, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused };

void FillClipTexel(uint8_t* pixel, int x, int y, int, int) { pixel[0] = (x > 0 && x < 15 && y > 0 && y < 15) ? 255 : 0; }

float Round(float v) { return std::floor(v + 0.5f); }

Texture* ResolveTexture(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectOrLoad(instanceID);
    return object && object->IsDerivedFromClassID(ClassID::Texture) ? static_cast<Texture*>(object) : nullptr;
}

Font* ResolveFont(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectOrLoad(instanceID);
    return object && object->IsDerivedFromClassID(ClassID::Font) ? static_cast<Font*>(object) : nullptr;
}

bool Usable(const GUIStyleState& state) { return ResolveTexture(state.m_Background) != nullptr; }

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b) { return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

uint8_t ToByte(float v) { return (uint8_t)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f); }

ColorRGBA32 ToColor32(const ColorRGBA& c) { return ColorRGBA32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Material* MakeMaterial(Material*& slot, const char* shaderName)
{
    if (!slot)
    {
        Shader* shader = GetBuiltinResource<Shader>(shaderName);
        if (!shader)
            return nullptr;
        slot = Material::CreateMaterial(shader, kGUIResourceHideFlags);
        InitializeGUIClipTexture();
        // The shaders declare the clip texture as a property (default white), which a material's
        // own value overrides the global one with: the materials take the clip texture too.
        if (Texture2D* clip = GetGUIClipTexture())
            slot->SetTexture(FastPropertyName("_GUIClipTexture"), clip);
    }
    return slot;
}

// Where image and text go inside the content rect.
struct Placement
{
    Rectf image = Rectf(0, 0, 0, 0);
    Rectf text = Rectf(0, 0, 0, 0);
    Vector2f total = Vector2f(0, 0);
};

float ClampUnit(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

Placement Place(const GUIStyle& style, const Rectf& content, float iw, float ih, float tw, float th)
{
    Placement p;
    const float W = content.width, H = content.height;
    const int position = style.m_ImagePosition;
    if (iw > 0.0f)
    {
        float factor = 1.0f;
        if (position == 0)
            factor = ClampUnit(std::min((W - tw) / iw, H / ih));
        else if (position == 1)
            factor = ClampUnit(std::min(W / iw, (H - th) / ih));
        else if (position == 2)
            factor = std::min(std::min(W / iw, H / ih), 1.0f);
        iw = Round(iw * factor);
        ih = Round(ih * factor);
    }
    switch (position)
    {
    case 0: p.total = Vector2f(tw + iw, std::max(th, ih)); break;
    case 1: p.total = Vector2f(std::max(tw, iw), th + ih); break;
    case 2: p.total = Vector2f(iw, ih); break;
    default: p.total = Vector2f(tw, th); break;
    }
    float h = 0.0f, v = 0.0f;
    if (style.m_Alignment >= 0 && style.m_Alignment <= 8)
    {
        h = (style.m_Alignment % 3) * 0.5f;
        v = (style.m_Alignment / 3) * 0.5f;
    }
    const float x0 = Round(content.x + h * (W - p.total.x) + style.m_ContentOffset.x);
    const float y0 = Round(content.y + v * (H - p.total.y) + style.m_ContentOffset.y);
    if (position == 0)
    {
        if (iw > 0.0f)
            p.image = Rectf(x0, y0 + (p.total.y - ih) / 2.0f, iw, ih);
        if (tw > 0.0f)
            p.text = Rectf(iw > 0.0f ? x0 + iw + 1.0f : x0, y0 + (p.total.y - th) / 2.0f, tw, th);
    }
    else if (position == 1 || position == 2)
    {
        if (iw > 0.0f)
            p.image = Rectf(Round(x0 + (p.total.x - iw) / 2.0f), y0, iw, ih);
        if (position == 1 && tw > 0.0f)
            p.text = Rectf(Round(x0 + (p.total.x - tw) / 2.0f), y0 + ih, tw, th);
    }
    else if (tw > 0.0f)
        p.text = Rectf(x0, y0, tw, th);
    return p;
}

Rectf Padded(const GUIStyle& style, const Rectf& rect)
{
    const RectOffset& pad = style.m_Offsets[kPadding];
    return Rectf(rect.x + pad.m_Left, rect.y + pad.m_Top, rect.width - pad.m_Left - pad.m_Right,
                 rect.height - pad.m_Top - pad.m_Bottom);
}

bool InsideRect(const Rectf& r, const Vector2f& p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }
}

Texture2D* GetGUIClipTexture()
{
    if (!s_ClipTexture)
    {
        s_ClipTexture = CreateBuiltinTexture2D(16, 16, kTexFormatAlpha8, &FillClipTexel, false);
        if (s_ClipTexture)
        {
            s_ClipTexture->SetHideFlags(kGUIResourceHideFlags);
            s_ClipTexture->SetFilterMode(0);
            s_ClipTexture->SetWrapMode(1);
        }
    }
    return s_ClipTexture;
}

void InitializeGUIClipTexture()
{
    Texture2D* texture = GetGUIClipTexture();
    Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties();
    if (!texture || !globals)
        return;
    const FastPropertyName name("_GUIClipTexture");
    globals->SetTexture(name, texture);
    if (Tintscript::TexEnv* env = globals->GetTexEnv(name))
    {
        env->SetTexGen(3);
        env->m_MatrixName = FastPropertyName("_GUIClipTextureMatrix").index;
    }
    s_ClipTextureBound = true;
}

void CleanupGUIDrawingResources()
{
    Material** materials[3] = {&s_ClipMaterial, &s_BlitMaterial, &s_ClipTextMaterial};
    for (Material** m : materials)
    {
        if (*m)
            DestroyObjectImmediate(*m, true);
        *m = nullptr;
    }
    if (s_ClipTexture)
    {
        if (Tintscript::PropertySheet* globals = Tintscript::GetGlobalProperties())
            globals->SetTexture(FastPropertyName("_GUIClipTexture"), nullptr);
        DestroyObjectImmediate(s_ClipTexture, true);
    }
    s_ClipTexture = nullptr;
    s_ClipTextureBound = false;
}

Material* GetGUIClipMaterial() { return MakeMaterial(s_ClipMaterial, "Internal-GUITextureClip.shader"); }
Material* GetGUIBlitMaterial() { return MakeMaterial(s_BlitMaterial, "Internal-GUITextureBlit.shader"); }
Material* GetGUIClipTextMaterial() { return MakeMaterial(s_ClipTextMaterial, "Internal-GUITextureClipText.shader"); }

void RectIntersect(Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    a.x = x;
    a.y = y;
    a.width = right - x;
    a.height = bottom - y;
    if (!(a.width > 0.0f))
        a.width = 0.0f;
    if (!(a.height > 0.0f))
        a.height = 0.0f;
}

void DrawClippedTexture(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                        const ColorRGBA32& color)
{
    Material* material = GetGUIClipMaterial();
    if (!texture || !material || !IsGfxDeviceCreated())
        return;
    // The clip material masks with the clip texture, whose coordinates come from its matrix.
    DrawGUITextureWithBorders(rect, texture, left, right, top, bottom, color, material);
}

void DrawClippedText(const Rectf& rect, TextMeshGenerator& layout)
{
    Material* material = GetGUIClipTextMaterial();
    Font* font = layout.GetFont();
    if (!material || !font || !IsGfxDeviceCreated())
        return;
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 1, 1, 1));
    Texture* texture = font->GetTexture2D();
    if (!texture)
        if (Material* fontMaterial = (Material*)font->GetMaterial())
            texture = fontMaterial->GetTexture(FastPropertyName("_MainTex"));
    material->SetTexture(FastPropertyName("_MainTex"), texture);
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, world;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view.m_Data);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, world.m_Data);
    const Vector2f offset = layout.GetTextOffset(rect);
    Matrix4x4f translation;
    translation.SetIdentity();
    translation.m_Data[12] = offset.x;
    translation.m_Data[13] = offset.y;
    device.SetWorldMatrix(translation.m_Data);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            layout.Render(*channels);
    device.SetViewMatrix(view.m_Data);
    device.SetWorldMatrix(world.m_Data);
}

Object* GetBuiltinSkin(int index)
{
    if (index != 0)
        return nullptr;
    Object* skin = s_BuiltinSkins[0] ? InstanceIDToObjectNoLock(s_BuiltinSkins[0]) : nullptr;
    // Loaded on first use and again when a loaded skin went; a resource file without the skin is
    // asked once (its lookup logs an error).
    if (!skin && (s_BuiltinSkins[0] != 0 || !s_BuiltinSkinLookedUp))
    {
        s_BuiltinSkinLookedUp = true;
        skin = FindBuiltinResource(ClassID::MonoBehaviour, "GameSkin/GameSkin.guiskin");
        s_BuiltinSkins[0] = skin ? skin->GetInstanceID() : 0;
    }
    return skin;
}

Object* GetDefaultSkin() { return GetBuiltinSkin(0); }

void GUIStyle::SetDefaultFont(Font* font)
{
    if (!font)
        font = GetBuiltinResource<Font>("Arial.ttf");
    s_DefaultFont = font ? font->GetInstanceID() : 0;
}

Font* GUIStyle::GetDefaultFont() { return ResolveFont(s_DefaultFont); }

Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = ResolveFont(m_Font))
        return font;
    if (Font* font = GetDefaultFont())
        return font;
    Font* builtin = GetBuiltinResource<Font>("Arial.ttf");
    if (!builtin)
    {
        VOREL_LOG("Couldn't load default font or font material!");
        return nullptr;
    }
    s_DefaultFont = builtin->GetInstanceID();
    return builtin;
}

TextMeshGenerator* GUIStyle::GetTextGenerator(const Rectf& rect, const GUIContent& content, const ColorRGBA& color) const
{
    if (m_ImagePosition == 2 || content.m_Text.IsEmpty())
        return nullptr;
    Font* font = GetCurrentFont();
    // Without any font there is no layout (and so no text), never a request with a null font.
    if (!font)
        return nullptr;
    const Rectf padded = Padded(*this, rect);
    float wrapWidth = 0.0f;
    if (m_WordWrap)
    {
        wrapWidth = padded.width;
        Texture* image = m_ImagePosition == 0 ? ResolveTexture(content.m_Image) : nullptr;
        if (image && image->GetDataWidth() > 0 && image->GetDataHeight() > 0)
        {
            const float iw = (float)image->GetDataWidth(), ih = (float)image->GetDataHeight();
            const float factor = ClampUnit(std::min(padded.width / iw, padded.height / ih));
            wrapWidth -= Round(iw * factor);
        }
    }
    return TextMeshGenerator::Get(content.m_Text, font, m_Alignment, 3, wrapWidth, 16.0f, 1.0f, m_RichText != 0, true,
                                  ToColor32(color), m_FontSize, m_FontStyle);
}

TextMeshGenerator* GUIStyle::GetTextGeneratorNormal(const Rectf& rect, const GUIContent& content) const
{
    ColorRGBA color = m_States[kNormal].m_TextColor;
    if (GUIState* state = GetGUIStatePtr())
    {
        color = Multiply(Multiply(color, state->m_Color), state->m_ContentColor);
        if (!state->m_Enabled)
            color.a *= 0.5f;
    }
    return GetTextGenerator(rect, content, color);
}

const GUIStyleState& GUIStyle::GetStyleState(GUIState& state, bool isHover, bool isActive, bool on,
                                             bool hasKeyboardFocus) const
{
    const int base = on ? kOnNormal : kNormal;
    const GUIStyleState* choice = nullptr;
    if (state.m_Enabled)
    {
        if (isHover)
            choice = &m_States[base + kHover];
        if (hasKeyboardFocus)
            choice = Usable(m_States[base + kFocused]) ? &m_States[base + kFocused] : &m_States[base + kHover];
        if (isHover && isActive && Usable(m_States[base + kActive]))
            choice = &m_States[base + kActive];
    }
    if (choice && Usable(*choice))
        return *choice;
    if (on && Usable(m_States[kOnNormal]))
        return m_States[kOnNormal];
    return m_States[kNormal];
}

void GUIStyle::DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID, bool on)
{
    const InputEvent& event = *state.m_CurrentEvent;
    const bool mouseOver = InsideRect(rect, event.m_MousePosition);
    const bool insideClip = state.m_ClipState.m_Enabled != 0;
    if (mouseOver && insideClip)
        state.m_MouseUsed = 1;
    const int hot = GetGUIControlIDState().m_HotControl;
    const bool isHover = mouseOver && insideClip && (hot == 0 || hot == controlID);
    const bool isActive = hot == controlID && mouseOver && state.m_Enabled;
    const bool focus = state.m_Enabled && state.m_KeyboardControl == controlID && state.m_ShowKeyboardFocus;
    Draw(state, rect, content, isHover, isActive, on, focus);
    if (!content.m_Tooltip.IsEmpty())
    {
        if ((mouseOver && insideClip) || isActive || hot == controlID)
            state.SetMouseTooltip(content.m_Tooltip);
        if (focus)
            state.SetKeyboardTooltip(content.m_Tooltip);
    }
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    const float width = m_FixedWidth != 0.0f ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0.0f ? m_FixedHeight : rect.height;
    const float left = Round(rect.x), top = Round(rect.y);
    const float right = Round(rect.x + width), bottom = Round(rect.y + height);
    const Rectf& visible = state.m_ClipState.m_VisibleRect;
    if (bottom < visible.y || top > visible.y + visible.height)
        return;
    const Rectf rounded(left, top, right - left, bottom - top);
    const GUIStyleState& styleState =
        GetStyleState(state, isHover && GetGUIControlIDState().m_HoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(state, rounded, styleState);
    DrawContent(state, rounded, content, styleState);
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& styleState)
{
    SetGUIClipTextureMatrix(state.m_ClipState.m_VisibleRect);
    Texture* texture = ResolveTexture(styleState.m_Background);
    if (!texture)
        return;
    ColorRGBA color = Multiply(state.m_Color, state.m_BackgroundColor);
    if (!state.m_Enabled)
        color.a *= 0.5f;
    const RectOffset& o = m_Offsets[kOverflow];
    const Rectf background(rect.x - o.m_Left, rect.y - o.m_Top, rect.width + o.m_Left + o.m_Right,
                           rect.height + o.m_Top + o.m_Bottom);
    const RectOffset& b = m_Offsets[kBorder];
    DrawClippedTexture(background, texture, b.m_Left, b.m_Right, b.m_Top, b.m_Bottom, ToColor32(color));
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& styleState)
{
    ColorRGBA imageColor = Multiply(state.m_Color, state.m_ContentColor);
    ColorRGBA textColor = Multiply(styleState.m_TextColor, imageColor);
    if (!state.m_Enabled)
    {
        imageColor.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    TextMeshGenerator* layout = nullptr;
    float tw = 0.0f, th = 0.0f;
    if (m_ImagePosition != 2 && !content.m_Text.IsEmpty())
    {
        layout = GetTextGenerator(rect, content, textColor);
        if (layout)
        {
            tw = layout->GetTextRect().width;
            th = layout->GetTextRect().height;
        }
    }
    Texture* image = m_ImagePosition != 3 ? ResolveTexture(content.m_Image) : nullptr;
    const float iw = image ? (float)image->GetDataWidth() : 0.0f, ih = image ? (float)image->GetDataHeight() : 0.0f;
    const Rectf contentRect = Padded(*this, rect);
    const Placement p = Place(*this, contentRect, iw, ih, tw, th);
    const Rectf& visible = state.m_ClipState.m_VisibleRect;
    bool narrowed = false;
    if (m_Clipping != 0 && (p.total.x > contentRect.width || p.total.y > contentRect.height))
    {
        Rectf mask(contentRect.x + m_ContentOffset.x + m_ClipOffset.x, contentRect.y + m_ContentOffset.y + m_ClipOffset.y,
                   contentRect.width, contentRect.height);
        RectIntersect(mask, visible);
        if (mask.width == 0.0f || mask.height == 0.0f)
            return;
        SetGUIClipTextureMatrix(mask);
        narrowed = true;
    }
    else
        SetGUIClipTextureMatrix(visible);
    if (p.text.width > 0.0f && layout)
        DrawClippedText(p.text, *layout);
    if (p.image.width > 0.0f)
        DrawClippedTexture(p.image, image, 0, 0, 0, 0, ToColor32(imageColor));
    if (narrowed)
        SetGUIClipTextureMatrix(visible);
}
