#include "Platform/Host/HostJson.h"
#include "Platform/Host/KeyValueText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
class JsonReader
{
public:
    JsonReader(const char* data, size_t size) : m_Data(data), m_Size(size) {}

    bool ParseDocument(PlatformValue& out)
    {
        SkipBlanks();
        if (!ParseValue(out, 0))
            return false;
        SkipBlanks();
        if (m_Pos != m_Size)
            return Fail("unexpected text after the value");
        return true;
    }

    size_t GetOffset() const { return m_Pos; }
    const char* GetReason() const { return m_Reason; }

private:
    bool Fail(const char* reason)
    {
        m_Reason = reason;
        return false;
    }

    void SkipBlanks()
    {
        while (m_Pos < m_Size && (m_Data[m_Pos] == ' ' || m_Data[m_Pos] == '\t' || m_Data[m_Pos] == '\n' || m_Data[m_Pos] == '\r'))
            ++m_Pos;
    }

    bool Literal(const char* word)
    {
        size_t i = 0;
        for (; word[i]; ++i)
            if (m_Pos + i >= m_Size || m_Data[m_Pos + i] != word[i])
                return Fail("unknown literal");
        m_Pos += i;
        return true;
    }

    bool ParseValue(PlatformValue& out, int depth)
    {
        if (m_Pos >= m_Size)
            return Fail("unexpected end of text");
        const char c = m_Data[m_Pos];
        if (c == '{' || c == '[')
        {
            if (depth >= kHostJsonMaxDepth)
                return Fail("nested too deep");
            return c == '{' ? ParseObject(out, depth + 1) : ParseArray(out, depth + 1);
        }
        if (c == '"')
        {
            std::string text;
            if (!ParseString(text))
                return false;
            out = PlatformValue::String(text);
            return true;
        }
        if (c == 't')
        {
            out = PlatformValue::Bool(true);
            return Literal("true");
        }
        if (c == 'f')
        {
            out = PlatformValue::Bool(false);
            return Literal("false");
        }
        if (c == 'n')
        {
            out = PlatformValue();
            return Literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return ParseNumber(out);
        return Fail("unexpected character");
    }

    bool ParseObject(PlatformValue& out, int depth)
    {
        ++m_Pos; // '{'
        PlatformValue::Dictionary entries;
        SkipBlanks();
        if (m_Pos < m_Size && m_Data[m_Pos] == '}')
        {
            ++m_Pos;
            out = PlatformValue::MakeDictionary();
            return true;
        }
        for (;;)
        {
            SkipBlanks();
            if (m_Pos >= m_Size || m_Data[m_Pos] != '"')
                return Fail("expected a key");
            std::string key;
            if (!ParseString(key))
                return false;
            SkipBlanks();
            if (m_Pos >= m_Size || m_Data[m_Pos] != ':')
                return Fail("expected ':'");
            ++m_Pos;
            SkipBlanks();
            PlatformValue value;
            if (!ParseValue(value, depth))
                return false;
            if (!value.IsNone())
                entries[key] = value;
            SkipBlanks();
            if (m_Pos >= m_Size)
                return Fail("unexpected end of text");
            if (m_Data[m_Pos] == ',')
            {
                ++m_Pos;
                continue;
            }
            if (m_Data[m_Pos] != '}')
                return Fail("expected ',' or '}'");
            ++m_Pos;
            out = PlatformValue::MakeDictionary(std::move(entries));
            return true;
        }
    }

    bool ParseArray(PlatformValue& out, int depth)
    {
        ++m_Pos; // '['
        PlatformValue::Array elements;
        SkipBlanks();
        if (m_Pos < m_Size && m_Data[m_Pos] == ']')
        {
            ++m_Pos;
            out = PlatformValue::MakeArray();
            return true;
        }
        for (;;)
        {
            SkipBlanks();
            PlatformValue value;
            if (!ParseValue(value, depth))
                return false;
            elements.push_back(value);
            SkipBlanks();
            if (m_Pos >= m_Size)
                return Fail("unexpected end of text");
            if (m_Data[m_Pos] == ',')
            {
                ++m_Pos;
                continue;
            }
            if (m_Data[m_Pos] != ']')
                return Fail("expected ',' or ']'");
            ++m_Pos;
            out = PlatformValue::MakeArray(std::move(elements));
            return true;
        }
    }

    bool ReadHex4(unsigned& value)
    {
        if (m_Size - m_Pos < 4)
            return Fail("truncated \\u escape");
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char h = m_Data[m_Pos++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= unsigned(h - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        return true;
    }

    static void AppendUTF8(std::string& text, unsigned cp)
    {
        if (cp < 0x80)
            text.push_back(char(cp));
        else if (cp < 0x800)
        {
            text.push_back(char(0xC0 | (cp >> 6)));
            text.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            text.push_back(char(0xE0 | (cp >> 12)));
            text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            text.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            text.push_back(char(0xF0 | (cp >> 18)));
            text.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            text.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    bool ParseString(std::string& text)
    {
        ++m_Pos; // '"'
        for (;;)
        {
            if (m_Pos >= m_Size)
                return Fail("unterminated string");
            const unsigned char c = (unsigned char)m_Data[m_Pos++];
            if (c == '"')
                return true;
            if (c < 0x20)
                return Fail("control character in a string");
            if (c != '\\')
            {
                text.push_back(char(c));
                continue;
            }
            if (m_Pos >= m_Size)
                return Fail("unterminated string");
            const char e = m_Data[m_Pos++];
            switch (e)
            {
            case '"': text.push_back('"'); break;
            case '\\': text.push_back('\\'); break;
            case '/': text.push_back('/'); break;
            case 'b': text.push_back('\b'); break;
            case 'f': text.push_back('\f'); break;
            case 'n': text.push_back('\n'); break;
            case 'r': text.push_back('\r'); break;
            case 't': text.push_back('\t'); break;
            case 'u':
            {
                unsigned cp = 0;
                if (!ReadHex4(cp))
                    return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return Fail("unpaired surrogate");
                if (cp >= 0xD800 && cp <= 0xDBFF)
                {
                    unsigned low = 0;
                    if (m_Size - m_Pos < 2 || m_Data[m_Pos] != '\\' || m_Data[m_Pos + 1] != 'u')
                        return Fail("unpaired surrogate");
                    m_Pos += 2;
                    if (!ReadHex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Fail("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUTF8(text, cp);
                break;
            }
            default:
                return Fail("bad escape");
            }
        }
    }

    bool ParseNumber(PlatformValue& out)
    {
        const size_t start = m_Pos;
        bool integral = true;
        if (m_Data[m_Pos] == '-')
            ++m_Pos;
        size_t digits = m_Pos;
        while (m_Pos < m_Size && m_Data[m_Pos] >= '0' && m_Data[m_Pos] <= '9')
            ++m_Pos;
        if (m_Pos == digits)
            return Fail("bad number");
        if (m_Data[digits] == '0' && m_Pos - digits > 1)
            return Fail("leading zero in a number");
        if (m_Pos < m_Size && m_Data[m_Pos] == '.')
        {
            integral = false;
            digits = ++m_Pos;
            while (m_Pos < m_Size && m_Data[m_Pos] >= '0' && m_Data[m_Pos] <= '9')
                ++m_Pos;
            if (m_Pos == digits)
                return Fail("bad number");
        }
        if (m_Pos < m_Size && (m_Data[m_Pos] == 'e' || m_Data[m_Pos] == 'E'))
        {
            integral = false;
            ++m_Pos;
            if (m_Pos < m_Size && (m_Data[m_Pos] == '+' || m_Data[m_Pos] == '-'))
                ++m_Pos;
            digits = m_Pos;
            while (m_Pos < m_Size && m_Data[m_Pos] >= '0' && m_Data[m_Pos] <= '9')
                ++m_Pos;
            if (m_Pos == digits)
                return Fail("bad number");
        }
        if (m_Pos - start > 64)
            return Fail("number too long");
        const std::string text(m_Data + start, m_Pos - start);
        if (integral)
        {
            errno = 0;
            const long long v = strtoll(text.c_str(), nullptr, 10);
            if (errno == 0)
            {
                out = v >= INT32_MIN && v <= INT32_MAX ? PlatformValue::Int(int32_t(v)) : PlatformValue::LongLong(v);
                return true;
            }
        }
        const double d = strtod(text.c_str(), nullptr);
        if (!std::isfinite(d))
            return Fail("number out of range");
        out = PlatformValue::Double(d);
        return true;
    }

    const char* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    const char* m_Reason = "";
};
}

bool ParseHostJson(const char* data, size_t size, const std::string& sourceName, PlatformValue& value, std::string& error)
{
    if (size > kHostJsonMaxBytes)
    {
        error = sourceName + ": 0: the text is longer than " + std::to_string(int(kHostJsonMaxBytes)) + " bytes";
        return false;
    }
    if (!IsValidUTF8(data, size))
    {
        error = sourceName + ": 0: the text is not valid UTF-8";
        return false;
    }
    JsonReader reader(data, size);
    PlatformValue result;
    if (!reader.ParseDocument(result))
    {
        error = sourceName + ": " + std::to_string(reader.GetOffset()) + ": " + reader.GetReason();
        return false;
    }
    value = result;
    return true;
}

bool LoadHostJsonFile(const std::string& path, PlatformValue& value, std::string& error)
{
    std::string bytes;
    switch (ReadSettingsFile(path, kHostJsonMaxBytes, bytes, error))
    {
    case SettingsFileRead::kRead:
        return ParseHostJson(bytes.data(), bytes.size(), path, value, error);
    case SettingsFileRead::kMissing:
        error = path + ": cannot open the file";
        return false;
    default:
        return false;
    }
}
