#pragma once

// The rich-text markup parser: one scan of the text that turns tags in angle brackets (b, i,
// color, size, material, quad) into TextFormatRun records. The tags stay in the text; each run
// names the code units its tag covers. Improperly nested markup gives no runs at all.

#include "Runtime/Text/TextFormat.h"
#include "Runtime/Text/UTF16String.h"

#include <string>
#include <vector>

// Appends the runs of text to runs; scale multiplies the values of size tags.
void ParseRichTextRuns(const UTF16String& text, std::vector<TextFormatRun>& runs, float scale);

// The colour of a tag value: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (a character that is not a
// hexadecimal digit counts as 0) or one of the named colours (any letter case); white otherwise.
ColorRGBA32 ParseTagColor(const std::string& value);

// Decimal integer of the value's leading part (blanks, sign, digits), saturated at the int range.
int ParseTagInteger(const std::string& value);

// The named colours in their matching order.
struct NamedTagColor
{
    const char* name;
    ColorRGBA32 color;
};
const NamedTagColor* GetNamedTagColors(int& count);
