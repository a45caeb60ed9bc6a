#include "Runtime/Text/RichText.h"

#include "Runtime/Core/Utilities/StringUtility.h"

#include <climits>
#include <cmath>

namespace RichTextDetail
{
enum TagName
{
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight,
    kTagCount,
    kNoTag = -1
};

// Tried in this order; a tag name may be any of them.
const char* const kTagNames[kTagCount] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const uint32_t kTagFlags[kTagCount] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial,
                                       kFormatImage, kFormatClosing, kFormatClosing, kFormatClosing, kFormatClosing};

const NamedTagColor kNamedColors[] = {
    {"red", {0xff, 0x00, 0x00, 0xff}},       {"cyan", {0x00, 0xff, 0xff, 0xff}},
    {"blue", {0x00, 0x00, 0xff, 0xff}},      {"darkblue", {0x00, 0x00, 0xa0, 0xff}},
    {"lightblue", {0xad, 0xd8, 0xe6, 0xff}}, {"purple", {0x80, 0x00, 0x80, 0xff}},
    {"yellow", {0xff, 0xff, 0x00, 0xff}},    {"lime", {0x00, 0xff, 0x00, 0xff}},
    {"fuchsia", {0xff, 0x00, 0xff, 0xff}},   {"white", {0xff, 0xff, 0xff, 0xff}},
    {"silver", {0xc0, 0xc0, 0xc0, 0xff}},    {"grey", {0x80, 0x80, 0x80, 0xff}},
    {"black", {0x00, 0x00, 0x00, 0xff}},     {"orange", {0xff, 0xa5, 0x00, 0xff}},
    {"brown", {0xa5, 0x2a, 0x2a, 0xff}},     {"maroon", {0x80, 0x00, 0x00, 0xff}},
    {"green", {0x00, 0x80, 0x00, 0xff}},     {"olive", {0x80, 0x80, 0x00, 0xff}},
    {"navy", {0x00, 0x00, 0x80, 0xff}},      {"teal", {0x00, 0x80, 0x80, 0xff}},
    {"aqua", {0x00, 0xff, 0xff, 0xff}},      {"magenta", {0xff, 0x00, 0xff, 0xff}},
};

inline int FoldCase(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// True when name's letters stand at p (ASCII case folded) and one more unit follows them.
bool NameAt(const UTF16String& text, int p, const char* name, int& after)
{
    int k = 0;
    for (; name[k]; ++k)
    {
        if (p + k >= text.m_Length || FoldCase(text.m_Data[p + k]) != name[k])
            return false;
    }
    if (p + k >= text.m_Length)
        return false;
    after = p + k;
    return true;
}

int MatchTag(const UTF16String& text, int& position, bool& closing)
{
    const int p = position;
    if (p >= text.m_Length || text.m_Data[p] != '<' || p + 1 >= text.m_Length)
        return kNoTag;
    closing = text.m_Data[p + 1] == '/';
    const int start = closing ? p + 2 : p + 1;
    for (int name = 0; name < kTagCount; ++name)
    {
        int after;
        if (!NameAt(text, start, kTagNames[name], after))
            continue;
        const uint16_t c = text.m_Data[after];
        if ((c == '=' && !closing) || (c == ' ' && name == kTagQuad) || c == '>')
        {
            position = after;
            return name;
        }
    }
    return kNoTag;
}

int MatchAttribute(const UTF16String& text, int& position)
{
    for (int name = 0; name < kTagCount; ++name)
    {
        int after;
        if (NameAt(text, position, kTagNames[name], after) && text.m_Data[after] == '=')
        {
            position = after;
            return name;
        }
    }
    return kNoTag;
}

std::string ReadTagValue(const UTF16String& text, int& position, bool stopAtSpace)
{
    std::string value;
    if (position >= text.m_Length || text.m_Data[position] != '=')
        return value;
    ++position;
    while (position < text.m_Length)
    {
        const uint16_t c = text.m_Data[position];
        if (c == '>' || (stopAtSpace && c == ' '))
            break;
        value.push_back(char(c & 0xFF));
        ++position;
    }
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The leading part of the value as "%f" would scan it, read without the process locale.
bool ScanFloat(const std::string& value, float& out)
{
    size_t start = 0;
    while (start < value.size() && (value[start] == ' ' || value[start] == '\t'))
        ++start;
    int consumed = 0;
    const float result = StringToFloat(value.c_str() + start, &consumed);
    bool digit = false;
    for (int k = 0; k < consumed; ++k)
        digit |= value[start + size_t(k)] >= '0' && value[start + size_t(k)] <= '9';
    if (!digit)
        return false;
    out = result;
    return true;
}

void ParseImageAttributes(const UTF16String& text, int& position, TextFormatRun& run)
{
    while (position < text.m_Length && text.m_Data[position] != '>')
    {
        const int name = MatchAttribute(text, position);
        switch (name)
        {
            case kNoTag:
                ++position;
                break;
            case kTagColor:
                run.flags |= kFormatColor;
                run.format.color = ParseTagColor(ReadTagValue(text, position, true));
                break;
            case kTagSize:
                run.flags |= kFormatSize;
                run.format.size = ParseTagInteger(ReadTagValue(text, position, true));
                break;
            case kTagMaterial:
                run.flags |= kFormatMaterial;
                run.format.material = ParseTagInteger(ReadTagValue(text, position, true));
                break;
            case kTagX:
                ScanFloat(ReadTagValue(text, position, true), run.format.imageX);
                break;
            case kTagY:
                ScanFloat(ReadTagValue(text, position, true), run.format.imageY);
                break;
            case kTagWidth:
                ScanFloat(ReadTagValue(text, position, true), run.format.imageWidth);
                break;
            case kTagHeight:
                ScanFloat(ReadTagValue(text, position, true), run.format.imageHeight);
                break;
            default: // b, i, quad: nothing is read
                break;
        }
    }
}

bool CheckRunBalance(const std::vector<TextFormatRun>& runs, size_t first)
{
    std::vector<uint32_t> stack;
    for (size_t k = first; k < runs.size(); ++k)
    {
        const uint32_t flags = runs[k].flags;
        if (flags & kFormatClosing)
        {
            if (stack.empty() || stack.back() != (flags & ~uint32_t(kFormatClosing)))
                return false;
            stack.pop_back();
        }
        else
            stack.push_back(flags);
    }
    return stack.empty();
}
} // namespace RichTextDetail

using namespace RichTextDetail;

const NamedTagColor* GetNamedTagColors(int& count)
{
    count = int(sizeof(kNamedColors) / sizeof(kNamedColors[0]));
    return kNamedColors;
}

int ParseTagInteger(const std::string& value)
{
    size_t k = 0;
    while (k < value.size() && (value[k] == ' ' || (value[k] >= '\t' && value[k] <= '\r')))
        ++k;
    bool negative = false;
    if (k < value.size() && (value[k] == '+' || value[k] == '-'))
        negative = value[k++] == '-';
    long long magnitude = 0;
    const long long limit = negative ? -(long long)INT_MIN : (long long)INT_MAX;
    for (; k < value.size() && value[k] >= '0' && value[k] <= '9'; ++k)
    {
        magnitude = magnitude * 10 + (value[k] - '0');
        if (magnitude >= limit)
        {
            magnitude = limit;
            break;
        }
    }
    return negative ? int(-magnitude) : int(magnitude);
}

ColorRGBA32 ParseTagColor(const std::string& value)
{
    ColorRGBA32 color = {255, 255, 255, 255};
    if (!value.empty() && value[0] == '#')
    {
        std::string digits = value;
        if (digits.size() == 4 || digits.size() == 5)
        {
            std::string doubled = "#";
            for (size_t k = 1; k < digits.size(); ++k)
                doubled.append(2, digits[k]);
            digits = doubled;
        }
        if (digits.size() == 7 || digits.size() == 9)
        {
            uint8_t bytes[4] = {255, 255, 255, 255};
            for (size_t b = 0; b * 2 + 1 < digits.size(); ++b)
                bytes[b] = uint8_t(HexDigit(digits[1 + 2 * b]) * 16 + HexDigit(digits[2 + 2 * b]));
            color = {bytes[0], bytes[1], bytes[2], bytes[3]};
        }
        return color;
    }
    for (const NamedTagColor& named : kNamedColors)
    {
        size_t k = 0;
        for (; named.name[k] && k < value.size(); ++k)
            if (FoldCase((unsigned char)value[k]) != named.name[k])
                break;
        if (named.name[k] == 0 && k == value.size())
            return named.color;
    }
    return color;
}

void ParseRichTextRuns(const UTF16String& text, std::vector<TextFormatRun>& runs, float scale)
{
    const size_t first = runs.size();
    int i = 0;
    while (i < text.m_Length)
    {
        if (text.m_Data[i] != '<')
        {
            ++i;
            continue;
        }
        int position = i;
        bool closing = false;
        const int name = MatchTag(text, position, closing);
        if (name == kNoTag)
        {
            ++i;
            continue;
        }
        TextFormatRun run;
        run.position = i;
        run.flags = kTagFlags[name] | (closing ? uint32_t(kFormatClosing) : 0u);
        if (!closing)
        {
            if (name == kTagColor)
                run.format.color = ParseTagColor(ReadTagValue(text, position, false));
            else if (name == kTagSize)
            {
                const double scaled = std::floor(double(scale) * ParseTagInteger(ReadTagValue(text, position, false)) + 0.5);
                run.format.size = scaled >= double(INT_MAX) ? INT_MAX : (scaled <= double(INT_MIN) ? INT_MIN : int(scaled));
            }
            else if (name == kTagMaterial)
                run.format.material = ParseTagInteger(ReadTagValue(text, position, false));
            else if (name == kTagQuad)
                ParseImageAttributes(text, position, run);
        }
        // A value running to the end of the text covers the rest of it.
        if (position >= text.m_Length)
            position = text.m_Length - 1;
        run.length = position - i + 1;
        runs.push_back(run);
        if (name == kTagQuad)
        {
            // An image needs no closing tag: its closing run follows at once.
            TextFormatRun close = run;
            close.flags |= kFormatClosing;
            close.length = 0;
            runs.push_back(close);
        }
        i = position + 1;
    }
    if (!CheckRunBalance(runs, first))
        runs.resize(first);
}
