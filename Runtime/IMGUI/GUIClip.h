#pragma once

// The GUI clip stack: nested coordinate spaces for immediate-mode GUI code. Each pushed rectangle
// (group, scroll view, window) becomes the new origin, is cut to its parent and may scroll its
// content. Every change re-expresses the current event's mouse position (and, except for scroll
// wheels, its delta) in the new space and decides whether the mouse is inside; during a repaint it
// also loads the device's viewport, projection, world matrix and clip-texture matrix so that GUI
// coordinates land on target pixels and drawing is masked to the visible part. The stack owns the
// GUI matrix. Embedded in the GUI state; main thread only.
//
// Misuse (unbalanced pushes and pops, a singular matrix) is logged as an error and leaves the
// stack as it was.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct InputEvent;

struct GUIClipEntry
{
    Rectf m_PhysicalRect;           // absolute GUI coordinates, cut to the parent; sizes never negative
    Rectf m_Rect;                   // as pushed, in the parent's coordinates
    Vector2f m_ScrollOffset;        // reduced by what the parent cut off on the left and top
    Vector2f m_GlobalScrollOffset;  // this scroll plus the parent's global scroll
    Vector2f m_RenderOffset;        // offset of the render target position
};

class GUIClipState
{
public:
    GUIClipState();

    // Start of a GUI pass: the event's absolute mouse values are kept, the matrix becomes identity,
    // the stack holds only the base level (local equals absolute there), which is applied (with the
    // stereo scales during a repaint).
    void BeginOnGUI(InputEvent& event);
    // End of a pass: reports unbalanced levels (not for ignored or used events), removes the top
    // and puts the event back into absolute coordinates.
    void EndOnGUI(InputEvent& event);
    // Empties the stack (after a script exception).
    void ResetStack() { m_Stack.clear(); }
    void Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    // Applies the top level again; nothing on an empty stack.
    void Reapply(InputEvent& event);
    // Sets the GUI matrix and applies the top; a singular matrix is refused with an error.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    // Re-expresses the event's mouse values for the top level and, during a repaint, loads the
    // device state for the level with the given stereo scales.
    void Apply(InputEvent& event, const GUIClipEntry& level, float horizontalScale, float verticalScale);

    // Local to absolute: the matrix applied, then the top's scroll and position added.
    Vector2f Unclip(const Vector2f& point) const;
    // Absolute to local: the inverse matrix applied, then the top's scroll and position taken off.
    Vector2f Clip(const Vector2f& point) const;
    // Rectangles move without the matrix: Unclip adds the top's scroll and position, Clip takes
    // off its global scroll and position.
    Rectf Unclip(const Rectf& rect) const;
    Rectf Clip(const Rectf& rect) const;
    Rectf GetTopRect() const;
    Rectf GetTopmostRect() const;

    int GetCount() const { return (int)m_Stack.size(); }
    const GUIClipEntry& GetLevel(int i) const { return m_Stack[i]; }

    DynamicArray<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect; // the top level's visible area in its own coordinates
    int m_Enabled;       // the mouse is inside the top level
};

// Masks GUI drawing to rect: the device's "_GUIClipTextureMatrix" maps the rect onto the inner
// 14 x 14 texels of the 16 x 16 clip texture, so that everything outside samples its transparent
// frame.
void SetGUIClipTextureMatrix(const Rectf& rect);
// The matrix SetGUIClipTextureMatrix stores for rect.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect);
