#pragma once

// The content argument of a GUI internal call, converted into a record of the call's own: the
// text and tooltip are copies (on the stack when short), so managed code run by the draw (a font
// rebuild callback, a collection that moves the strings) or a nested call cannot change them.

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/SharedRecords.h"

#include <cstdint>

class ScriptGUIContent
{
public:
    // A null content logs "GUIContent is null. Use GUIContent.none." and gives empty content.
    explicit ScriptGUIContent(ScriptingObjectPtr content);
    ScriptGUIContent(const ScriptGUIContent&) = delete;
    ScriptGUIContent& operator=(const ScriptGUIContent&) = delete;

    const GUIContent& Get() const { return m_Content; }
    operator const GUIContent&() const { return m_Content; }

private:
    enum { kInlineUnits = 128 };
    uint16_t m_TextUnits[kInlineUnits];
    uint16_t m_TooltipUnits[kInlineUnits];
    GUIContent m_Content;
};

// Copies a script string into target: into inline (kInlineUnits units) when it fits, else into an
// owned buffer. Null and "" give the empty string.
void CopyScriptStringToUTF16(ScriptingStringPtr string, UTF16String& target, uint16_t* inlineUnits, int inlineCount);

// Rectangles across the GUI calls (the two records have one layout).
inline const Rectf& AsRect(const ScriptingRect& rect) { return reinterpret_cast<const Rectf&>(rect); }
inline ScriptingRect ToScriptingRect(const Rectf& rect) { return ScriptingRect{rect.x, rect.y, rect.width, rect.height}; }
