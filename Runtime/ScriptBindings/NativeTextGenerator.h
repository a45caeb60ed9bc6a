#pragma once

// The native record behind a script TextGenerator (its m_Ptr): the last layout's vertices,
// character and line records, and counters of the layouts and list reads the script side asked
// for, so its result cache can be seen to skip work.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Text/UIVertex.h"

#include <string>

class Font;

struct NativeTextGenerator
{
    // What the script side asked of this generator: layouts with the arguments of the last one,
    // vertex-count reads and vertex fills.
    struct Requests
    {
        int layouts = 0;
        int vertexCountReads = 0;
        int vertexFills = 0;
        int lastFontSize = 0;
        int lastStyle = 0;
        int lastWrapMode = 0;
    };

    DynamicArray<UIVertex> m_Vertices;
    DynamicArray<ScriptingUICharInfo> m_Characters;
    DynamicArray<ScriptingUILineInfo> m_Lines;
    bool m_Valid = false;
    Vector2f m_Extents = Vector2f(0.0f, 0.0f);
    int m_VertexCount = 0;
    Requests m_Requests;

    bool Populate(const std::string& text, Font* font, ColorRGBA32 color, int fontSize, int style, bool richText,
                  int wrapMode, int anchor, const Vector2f& extents, const Vector2f& pivot);
};
