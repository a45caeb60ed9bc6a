#pragma once

// One vertex of laid-out text, text meshes and canvas UI geometry: position, colour bytes
// (r, g, b, a) and one texture coordinate. Quads are four consecutive vertices.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/Image.h"

struct UIVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

static_assert(sizeof(UIVertex) == 24, "UIVertex is 3 floats, 4 bytes and 2 floats");
