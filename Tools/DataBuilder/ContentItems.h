#pragma once

// The items of a content line: numbers, "strings", bare words and groups in ( ) or [ ], as the
// clip and animator content modules read their lines. Tools only.

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace ContentItems
{
// One item of a line: a number, a "string", a bare word (null, true, a class name) or a group in
// ( ) or [ ] with its items. text is the item as written.
struct Item
{
    enum Kind
    {
        kNumber,
        kString,
        kWord,
        kTuple,
        kList
    };
    Kind kind = kWord;
    std::string text;
    double number = 0.0;
    std::vector<Item> items;
};

class ItemParser
{
public:
    explicit ItemParser(const std::string& text) : m_Text(text) {}

    // Items separated by blanks up to the end of the text.
    bool ParseSequence(std::vector<Item>& out, std::string& error)
    {
        for (;;)
        {
            SkipBlanks();
            if (m_At == m_Text.size())
                return true;
            out.emplace_back();
            if (!ParseItem(out.back(), error))
                return false;
        }
    }

    bool ParseWhole(Item& item, std::string& error)
    {
        SkipBlanks();
        if (!ParseItem(item, error))
            return false;
        SkipBlanks();
        if (m_At != m_Text.size())
        {
            error = "unexpected text after the value: '" + m_Text.substr(m_At) + "'";
            return false;
        }
        return true;
    }

private:
    void SkipBlanks()
    {
        while (m_At < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_At])))
            ++m_At;
    }

    bool ParseItem(Item& item, std::string& error)
    {
        const size_t start = m_At;
        if (m_At == m_Text.size())
        {
            error = "a value is missing";
            return false;
        }
        const char c = m_Text[m_At];
        if (c == '(' || c == '[')
        {
            const char close = c == '(' ? ')' : ']';
            item.kind = c == '(' ? Item::kTuple : Item::kList;
            ++m_At;
            SkipBlanks();
            if (m_At < m_Text.size() && m_Text[m_At] == close)
                ++m_At;
            else
                for (;;)
                {
                    item.items.emplace_back();
                    if (!ParseItem(item.items.back(), error))
                        return false;
                    SkipBlanks();
                    if (m_At < m_Text.size() && m_Text[m_At] == ',')
                    {
                        ++m_At;
                        SkipBlanks();
                        continue;
                    }
                    if (m_At < m_Text.size() && m_Text[m_At] == close)
                    {
                        ++m_At;
                        break;
                    }
                    error = std::string("'") + close + "' or ',' expected in '" + m_Text.substr(start) + "'";
                    return false;
                }
        }
        else if (c == '"')
        {
            item.kind = Item::kString;
            ++m_At;
            for (;;)
            {
                if (m_At == m_Text.size())
                {
                    error = "a string without its closing quote";
                    return false;
                }
                const char d = m_Text[m_At++];
                if (d == '"')
                    break;
                if (d == '\\' && m_At < m_Text.size())
                {
                    const char e = m_Text[m_At++];
                    item.text += e == 'n' ? '\n' : e;
                    continue;
                }
                item.text += d;
            }
            return true;
        }
        else
        {
            while (m_At < m_Text.size() && !std::isspace(static_cast<unsigned char>(m_Text[m_At])) &&
                   m_Text[m_At] != ',' && m_Text[m_At] != ')' && m_Text[m_At] != ']')
                ++m_At;
            const std::string word = m_Text.substr(start, m_At - start);
            char* end = nullptr;
            const double v = std::strtod(word.c_str(), &end);
            // Numbers include inf and -inf (the slopes of stepped keys).
            if (!word.empty() && end && *end == '\0')
            {
                item.kind = Item::kNumber;
                item.number = v;
            }
            else
                item.kind = Item::kWord;
            item.text = word;
            return true;
        }
        item.text = m_Text.substr(start, m_At - start);
        return true;
    }

    const std::string& m_Text;
    size_t m_At = 0;
};
} // namespace ContentItems
