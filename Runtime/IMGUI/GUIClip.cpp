#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>
#include <limits>

namespace GUIClipDetail
{
const float kBaseOrigin = -10000.0f;
const float kBaseSize = 40000.0f;

float RoundPixel(float v) { return std::floor(v + 0.5f); }

// The matrix applied to (x, y, 0) with the perspective divide; (0, 0) for a vanishing divisor.
Vector2f MapPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

bool Inside(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
}

using namespace GUIClipDetail;

GUIClipState::GUIClipState() : m_Enabled(1)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_AbsoluteMousePosition = Vector2f(0.0f, 0.0f);
    m_AbsoluteLastMousePosition = Vector2f(0.0f, 0.0f);
    m_VisibleRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUIClipState::BeginOnGUI(InputEvent& event)
{
    m_AbsoluteMousePosition = event.m_MousePosition;
    m_AbsoluteLastMousePosition = event.m_MousePosition - event.m_Delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    GUIClipEntry base;
    base.m_PhysicalRect = Rectf(kBaseOrigin, kBaseOrigin, kBaseSize, kBaseSize);
    base.m_Rect = base.m_PhysicalRect;
    base.m_ScrollOffset = Vector2f(-kBaseOrigin, -kBaseOrigin);
    base.m_GlobalScrollOffset = Vector2f(0.0f, 0.0f);
    base.m_RenderOffset = Vector2f(0.0f, 0.0f);
    m_Stack.push_back(base);

    float horizontal = 1.0f, vertical = 1.0f;
    if (event.m_Type == InputEvent::kRepaint)
    {
        // Side-by-side stereo halves the width, top-bottom stereo the height.
        const int stereo = GetGfxDevice().GetStereoMode();
        if (stereo == 2)
            horizontal = 0.5f;
        else if (stereo == 4)
            vertical = 0.5f;
    }
    Apply(event, m_Stack[m_Stack.size() - 1], horizontal, vertical);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    const bool checked = m_Stack.size() != 1 && event.m_Type != InputEvent::kIgnore && event.m_Type != InputEvent::kUsed;
    if (checked && m_Stack.size() >= 2)
        VOREL_ERROR("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    if (m_Stack.empty())
    {
        if (checked)
            VOREL_ERROR("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        return;
    }
    // One level only: leftovers go with the next BeginOnGUI.
    m_Stack.pop_back();
    event.m_MousePosition = m_AbsoluteMousePosition;
    event.m_Delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
}

void GUIClipState::Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Stack.empty())
    {
        VOREL_ERROR("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Stack[m_Stack.size() - 1];
    const Rectf& pp = parent.m_PhysicalRect;
    Vector2f scroll = scrollOffset;

    float x = pp.x + rect.x + parent.m_ScrollOffset.x;
    if (x < pp.x)
    {
        scroll.x += x - pp.x;
        x = pp.x;
    }
    float y = pp.y + rect.y + parent.m_ScrollOffset.y;
    if (y < pp.y)
    {
        scroll.y += y - pp.y;
        y = pp.y;
    }
    const float right = std::min(parent.m_ScrollOffset.x + pp.x + rect.x + rect.width, pp.x + pp.width);
    const float bottom = std::min(parent.m_ScrollOffset.y + pp.y + rect.y + rect.height, pp.y + pp.height);

    GUIClipEntry level;
    level.m_PhysicalRect = Rectf(x, y, std::max(x, right) - x, std::max(y, bottom) - y);
    level.m_Rect = rect;
    level.m_ScrollOffset = scroll;
    level.m_GlobalScrollOffset = scroll + parent.m_GlobalScrollOffset;
    level.m_RenderOffset = resetOffset ? renderOffset + (scroll + Vector2f(x, y)) : parent.m_RenderOffset + renderOffset;
    m_Stack.push_back(level);
    Apply(event, m_Stack[m_Stack.size() - 1], 1.0f, 1.0f);
}

void GUIClipState::Pop(InputEvent& event)
{
    if (m_Stack.size() < 2)
    {
        VOREL_ERROR("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event, m_Stack[m_Stack.size() - 1], 1.0f, 1.0f);
}

void GUIClipState::Reapply(InputEvent& event)
{
    if (!m_Stack.empty())
        Apply(event, m_Stack[m_Stack.size() - 1], 1.0f, 1.0f);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        VOREL_ERROR("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Reapply(event);
}

void GUIClipState::Apply(InputEvent& event, const GUIClipEntry& level, float horizontalScale, float verticalScale)
{
    if (!m_Stack.empty())
    {
        event.m_MousePosition = Clip(m_AbsoluteMousePosition);
        m_Enabled = Inside(m_Stack[m_Stack.size() - 1].m_PhysicalRect, MapPoint(m_InverseMatrix, m_AbsoluteMousePosition)) ? 1 : 0;
        // A scroll wheel's delta is its scroll amount, not a movement.
        if (event.m_Type != InputEvent::kScrollWheel)
            event.m_Delta = event.m_MousePosition - Clip(m_AbsoluteLastMousePosition);
    }
    const Rectf& physical = level.m_PhysicalRect;
    m_VisibleRect = Rectf(-level.m_ScrollOffset.x, -level.m_ScrollOffset.y, physical.width, physical.height);
    if (event.m_Type != InputEvent::kRepaint)
        return;

    const float rx = RoundPixel(physical.x - level.m_RenderOffset.x);
    const float ry = RoundPixel(physical.y - level.m_RenderOffset.y);
    const float rw = RoundPixel(std::max(0.0f, physical.width));
    const float rh = RoundPixel(std::max(0.0f, physical.height));
    float targetWidth, targetHeight;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        targetWidth = (float)active->GetWidth();
        targetHeight = (float)active->GetHeight();
    }
    else
    {
        targetWidth = (float)PlayerHook::ScreenManagerGetWidth();
        targetHeight = (float)PlayerHook::ScreenManagerGetHeight();
    }
    const float sx = horizontalScale * rw / targetWidth;
    const float sy = verticalScale * rh / targetHeight;
    const Vector2f p = MapPoint(m_Matrix, Vector2f(rx, ry));
    const Vector2f q = MapPoint(m_Matrix, Vector2f(-level.m_ScrollOffset.x, -level.m_ScrollOffset.y));

    Matrix4x4f placement;
    placement.SetIdentity();
    placement[0] = sx;
    placement[5] = sy;
    placement[12] = p.x * sx;
    placement[13] = p.y * sy;
    Matrix4x4f toTarget;
    MultiplyMatrix4x4(&placement, &m_Matrix, &toTarget);

    SetGLViewport(Rectf(0.0f, 0.0f, targetWidth, targetHeight));
    // y grows downward: the rectangle's bottom edge is its top plus the height, so the ortho
    // rectangle is given with a negative height.
    const float left = q.x * sx, top = q.y * sy, height = RoundPixel(physical.height);
    const Matrix4x4f ortho = RectToOrthoMatrix(Rectf(left, top + height, RoundPixel(physical.width), -height));
    Matrix4x4f projection;
    MultiplyMatrix4x4(&ortho, &toTarget, &projection);
    ApplyHalfTexelOffset(false, projection);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.m_Data);
    // The GUI draws in the pixel space alone: the last camera's view must not move it.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
    device.SetWorldMatrix(identity.m_Data);
    SetGUIClipTextureMatrix(m_VisibleRect);
}

Vector2f GUIClipState::Unclip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack[m_Stack.size() - 1];
    const Vector2f p = MapPoint(m_Matrix, point);
    return Vector2f(p.x + top.m_ScrollOffset.x + top.m_PhysicalRect.x, p.y + top.m_ScrollOffset.y + top.m_PhysicalRect.y);
}

Vector2f GUIClipState::Clip(const Vector2f& point) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack[m_Stack.size() - 1];
    const Vector2f p = MapPoint(m_InverseMatrix, point);
    return Vector2f(p.x - top.m_ScrollOffset.x - top.m_PhysicalRect.x, p.y - top.m_ScrollOffset.y - top.m_PhysicalRect.y);
}

Rectf GUIClipState::Unclip(const Rectf& rect) const
{
    if (m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack[m_Stack.size() - 1];
    return Rectf(rect.x + top.m_ScrollOffset.x + top.m_PhysicalRect.x, rect.y + top.m_ScrollOffset.y + top.m_PhysicalRect.y,
                 rect.width, rect.height);
}

Rectf GUIClipState::Clip(const Rectf& rect) const
{
    if (m_Stack.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack[m_Stack.size() - 1];
    return Rectf(rect.x - top.m_GlobalScrollOffset.x - top.m_PhysicalRect.x,
                 rect.y - top.m_GlobalScrollOffset.y - top.m_PhysicalRect.y, rect.width, rect.height);
}

Rectf GUIClipState::GetTopRect() const { return m_Stack.empty() ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : m_Stack[m_Stack.size() - 1].m_Rect; }

Rectf GUIClipState::GetTopmostRect() const
{
    return m_Stack.empty() ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : m_Stack[m_Stack.size() - 1].m_PhysicalRect;
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float scaleX = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    const float scaleY = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    Matrix4x4f m;
    m.SetZero();
    m[0] = scaleX;
    m[5] = scaleY;
    // An edge at 0 keeps a finite offset under an infinite scale.
    m[12] = rect.x != 0.0f ? 0.0625f - rect.x * scaleX : 0.0625f;
    m[13] = rect.y != 0.0f ? 0.0625f - rect.y * scaleY : 0.0625f;
    // Third and fourth outputs: the constant 1.
    m[14] = 1.0f;
    m[15] = 1.0f;
    return m;
}

void SetGUIClipTextureMatrix(const Rectf& rect)
{
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClipTexture, MakeGUIClipTextureMatrix(rect));
}
