#pragma once

// The camera-facing ribbon of a point list, shared by the line and the trail renderer: each point
// gives two vertices in the drawing camera's space, pushed apart across the screen by the width
// interpolated from the first point to the last, coloured from the start and end colours or from
// a five-entry colour table. The caller points the parameters at the output and copies the
// camera's world-to-camera matrix in before each build. Any thread; no state.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/Image.h"

// One strip vertex as the dynamic vertex buffer holds it (channel mask 13: position, colour,
// first texture coordinate).
struct LineStripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineStripVertex) == 24, "a strip vertex is 24 bytes");

struct LineParameters
{
    // Where the builder writes (2 x count vertices).
    LineStripVertex* outVertices = nullptr;
    // Minimum x, y, z then maximum x, y, z of the points (world space, widths not added); the
    // caller initialises them, the builder widens them.
    float* outBounds = nullptr;
    // Five colours at t = 0, 1/4, 1/2, 3/4, 1, or null for the start and end colours.
    const ColorRGBA32* colorTable = nullptr;
    ColorRGBA32 m_StartColor = {0, 0, 0, 0};
    ColorRGBA32 m_EndColor = {0, 0, 0, 0};
    Matrix4x4f worldToCamera = IdentityMatrix();
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static Matrix4x4f IdentityMatrix()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
};

enum
{
    kLineStripChannelMask = 13,
    kLineColorTableSize = 5
};

// Writes 2 x count vertices and widens the bounds; count must be at least 2.
void BuildLineStrip(LineParameters& parameters, const Vector3f* points, int count);
