#include "Platform/Host/PlatformValue.h"

const char kPlatformNumberEncodings[13] = "cCiIsSlLqQfd";

namespace
{
const PlatformValue kNoValue;
const PlatformValue::Array kEmptyArray;
const PlatformValue::Dictionary kEmptyDictionary;

PlatformValue MakeInteger(char encoding, int64_t value)
{
    PlatformValue out;
    PlatformValue::MakeNumber(encoding, value, static_cast<uint64_t>(value), 0.0, out);
    return out;
}
}

PlatformValue PlatformValue::String(const std::string& utf8)
{
    PlatformValue v;
    v.m_Type = kString;
    v.m_Bytes = utf8;
    return v;
}

PlatformValue PlatformValue::Data(const void* bytes, size_t count)
{
    PlatformValue v;
    v.m_Type = kData;
    if (count > 0)
        v.m_Bytes.assign(static_cast<const char*>(bytes), count);
    return v;
}

PlatformValue PlatformValue::Date(double seconds)
{
    PlatformValue v;
    v.m_Type = kDate;
    v.m_Double = seconds;
    return v;
}

PlatformValue PlatformValue::MakeArray(Array elements)
{
    PlatformValue v;
    v.m_Type = kArray;
    v.m_Array = std::make_shared<Array>(std::move(elements));
    return v;
}

PlatformValue PlatformValue::MakeDictionary(Dictionary entries)
{
    PlatformValue v;
    v.m_Type = kDictionary;
    v.m_Dictionary = std::make_shared<Dictionary>(std::move(entries));
    return v;
}

bool PlatformValue::MakeNumber(char encoding, int64_t signedValue, uint64_t unsignedValue, double floating,
                               PlatformValue& out)
{
    PlatformValue v;
    v.m_Type = kNumber;
    v.m_Encoding = encoding;
    switch (encoding)
    {
    case 'c': v.m_Integer = static_cast<int8_t>(signedValue); break;
    case 'C': v.m_Integer = static_cast<uint8_t>(unsignedValue); break;
    case 's': v.m_Integer = static_cast<int16_t>(signedValue); break;
    case 'S': v.m_Integer = static_cast<uint16_t>(unsignedValue); break;
    case 'i':
    case 'l': v.m_Integer = static_cast<int32_t>(signedValue); break;
    case 'I':
    case 'L': v.m_Integer = static_cast<uint32_t>(unsignedValue); break;
    case 'q': v.m_Integer = signedValue; break;
    case 'Q': v.m_Integer = static_cast<int64_t>(unsignedValue); break;
    case 'f': v.m_Double = static_cast<float>(floating); break;
    case 'd': v.m_Double = floating; break;
    default: return false;
    }
    out = v;
    return true;
}

PlatformValue PlatformValue::Char(int8_t v) { return MakeInteger('c', v); }
PlatformValue PlatformValue::UnsignedChar(uint8_t v) { return MakeInteger('C', v); }
PlatformValue PlatformValue::Int(int32_t v) { return MakeInteger('i', v); }
PlatformValue PlatformValue::UnsignedInt(uint32_t v) { return MakeInteger('I', v); }
PlatformValue PlatformValue::Short(int16_t v) { return MakeInteger('s', v); }
PlatformValue PlatformValue::UnsignedShort(uint16_t v) { return MakeInteger('S', v); }
PlatformValue PlatformValue::Long(int32_t v) { return MakeInteger('l', v); }
PlatformValue PlatformValue::UnsignedLong(uint32_t v) { return MakeInteger('L', v); }
PlatformValue PlatformValue::LongLong(int64_t v) { return MakeInteger('q', v); }

PlatformValue PlatformValue::UnsignedLongLong(uint64_t v)
{
    PlatformValue out;
    MakeNumber('Q', 0, v, 0.0, out);
    return out;
}

PlatformValue PlatformValue::Float(float v)
{
    PlatformValue out;
    MakeNumber('f', 0, 0, v, out);
    return out;
}

PlatformValue PlatformValue::Double(double v)
{
    PlatformValue out;
    MakeNumber('d', 0, 0, v, out);
    return out;
}

bool PlatformValue::IsUnsignedEncoding() const
{
    return m_Encoding == 'C' || m_Encoding == 'I' || m_Encoding == 'S' || m_Encoding == 'L' || m_Encoding == 'Q';
}

int64_t PlatformValue::LongLongValue() const
{
    if (m_Type != kNumber)
        return 0;
    if (IsFloatingEncoding())
    {
        // The C conversion is undefined outside the range; saturate instead.
        if (!(m_Double == m_Double))
            return 0;
        if (m_Double >= 9.2233720368547758e18)
            return INT64_MAX;
        if (m_Double <= -9.2233720368547758e18)
            return INT64_MIN;
        return static_cast<int64_t>(m_Double);
    }
    return m_Integer;
}

uint64_t PlatformValue::UnsignedLongLongValue() const
{
    if (m_Type == kNumber && !IsFloatingEncoding())
        return static_cast<uint64_t>(m_Integer);
    return static_cast<uint64_t>(LongLongValue());
}

int32_t PlatformValue::IntValue() const
{
    // Truncation to the low 32 bits, as the platform's intValue of a wider number gives.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(LongLongValue())));
}

double PlatformValue::DoubleValue() const
{
    if (m_Type != kNumber)
        return 0.0;
    if (IsFloatingEncoding())
        return m_Double;
    if (m_Encoding == 'Q')
        return static_cast<double>(static_cast<uint64_t>(m_Integer));
    return static_cast<double>(m_Integer);
}

size_t PlatformValue::GetCount() const
{
    if (m_Type == kArray)
        return m_Array->size();
    if (m_Type == kDictionary)
        return m_Dictionary->size();
    return 0;
}

const PlatformValue& PlatformValue::At(size_t index) const
{
    if (m_Type != kArray || index >= m_Array->size())
        return kNoValue;
    return (*m_Array)[index];
}

const PlatformValue::Array& PlatformValue::GetArray() const
{
    return m_Type == kArray ? *m_Array : kEmptyArray;
}

const PlatformValue::Dictionary& PlatformValue::GetDictionary() const
{
    return m_Type == kDictionary ? *m_Dictionary : kEmptyDictionary;
}

PlatformValue::Array& PlatformValue::MutableArray()
{
    if (m_Type != kArray)
        *this = MakeArray();
    else if (m_Array.use_count() > 1)
        m_Array = std::make_shared<Array>(*m_Array);
    return *m_Array;
}

PlatformValue::Dictionary& PlatformValue::MutableDictionary()
{
    if (m_Type != kDictionary)
        *this = MakeDictionary();
    else if (m_Dictionary.use_count() > 1)
        m_Dictionary = std::make_shared<Dictionary>(*m_Dictionary);
    return *m_Dictionary;
}

void PlatformValue::Append(const PlatformValue& value)
{
    PlatformValue copy = value; // value may live inside this array
    MutableArray().push_back(std::move(copy));
}

const PlatformValue* PlatformValue::Find(const std::string& key) const
{
    if (m_Type != kDictionary)
        return nullptr;
    Dictionary::const_iterator it = m_Dictionary->find(key);
    return it == m_Dictionary->end() ? nullptr : &it->second;
}

void PlatformValue::Set(const std::string& key, const PlatformValue& value)
{
    PlatformValue copy = value;
    MutableDictionary()[key] = std::move(copy);
}

void PlatformValue::Remove(const std::string& key)
{
    if (m_Type == kDictionary)
        MutableDictionary().erase(key);
}

bool PlatformValue::operator==(const PlatformValue& other) const
{
    if (m_Type != other.m_Type)
        return false;
    switch (m_Type)
    {
    case kNone: return true;
    case kString:
    case kData: return m_Bytes == other.m_Bytes;
    case kDate: return m_Double == other.m_Double;
    case kNumber:
        if (m_Encoding != other.m_Encoding)
            return false;
        if (IsFloatingEncoding())
            return m_Double == other.m_Double || (m_Double != m_Double && other.m_Double != other.m_Double);
        return m_Integer == other.m_Integer;
    case kArray: return *m_Array == *other.m_Array;
    case kDictionary: return *m_Dictionary == *other.m_Dictionary;
    }
    return false;
}

bool IsValidUTF8(const char* text, size_t length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length)
    {
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
            return false;
        if (length - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
