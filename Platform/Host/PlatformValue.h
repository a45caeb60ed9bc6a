#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The host's property-list value: dictionary, array, string, number, data or date. Numbers keep
// the type-encoding character they were made with ("c", "C", "i", "I", "s", "S", "l", "L", "q",
// "Q", "f", "d"), as the platform's numbers do, because readers decide by it. Used by the user
// defaults, launch options, notification payloads and the host's dictionaries.
//
// Values copy cheaply: arrays and dictionaries share their storage until one copy is changed.
// A value is owned by one thread at a time.
class PlatformValue
{
public:
    enum Type
    {
        kNone = 0, // no object (the nil of the platform)
        kDictionary,
        kArray,
        kString,
        kNumber,
        kData,
        kDate
    };

    typedef std::map<std::string, PlatformValue> Dictionary;
    typedef std::vector<PlatformValue> Array;

    PlatformValue() = default;

    static PlatformValue String(const std::string& utf8);
    static PlatformValue Data(const void* bytes, size_t count);
    // Seconds since the platform's reference date (2001-01-01 00:00:00 UTC).
    static PlatformValue Date(double seconds);
    static PlatformValue MakeArray(Array elements = Array());
    static PlatformValue MakeDictionary(Dictionary entries = Dictionary());

    // Numbers; the value is converted to the C type the encoding names first.
    static PlatformValue Char(int8_t v);          // "c" (also the platform's booleans)
    static PlatformValue UnsignedChar(uint8_t v); // "C"
    static PlatformValue Int(int32_t v);          // "i"
    static PlatformValue UnsignedInt(uint32_t v); // "I"
    static PlatformValue Short(int16_t v);        // "s"
    static PlatformValue UnsignedShort(uint16_t v); // "S"
    static PlatformValue Long(int32_t v);         // "l" (32 bits on the device)
    static PlatformValue UnsignedLong(uint32_t v); // "L"
    static PlatformValue LongLong(int64_t v);     // "q"
    static PlatformValue UnsignedLongLong(uint64_t v); // "Q"
    static PlatformValue Float(float v);          // "f"
    static PlatformValue Double(double v);        // "d"
    static PlatformValue Bool(bool v) { return Char(v ? 1 : 0); }
    // A number of the given encoding from its integer or floating value; false for an encoding
    // outside the twelve.
    static bool MakeNumber(char encoding, int64_t signedValue, uint64_t unsignedValue, double floating,
                           PlatformValue& out);

    Type GetType() const { return m_Type; }
    bool IsNone() const { return m_Type == kNone; }
    bool IsString() const { return m_Type == kString; }
    bool IsNumber() const { return m_Type == kNumber; }

    // String and data bytes; empty for other types.
    const std::string& GetBytes() const { return m_Bytes; }

    // Numbers: the type-encoding character (0 for other types) and the conversions the platform's
    // number offers. intValue truncates to 32 bits as the C conversion does; every conversion of a
    // non-number answers 0.
    char GetEncoding() const { return m_Type == kNumber ? m_Encoding : 0; }
    bool IsFloatingEncoding() const { return m_Encoding == 'f' || m_Encoding == 'd'; }
    bool IsUnsignedEncoding() const;
    int32_t IntValue() const;
    int64_t LongLongValue() const;
    uint64_t UnsignedLongLongValue() const;
    float FloatValue() const { return static_cast<float>(DoubleValue()); }
    double DoubleValue() const;
    bool BoolValue() const { return LongLongValue() != 0 || (IsFloatingEncoding() && m_Double != 0.0); }

    double GetDate() const { return m_Type == kDate ? m_Double : 0.0; }

    // Arrays.
    size_t GetCount() const;
    const PlatformValue& At(size_t index) const; // a none value when out of range
    void Append(const PlatformValue& value);
    const Array& GetArray() const;

    // Dictionaries.
    const PlatformValue* Find(const std::string& key) const;
    void Set(const std::string& key, const PlatformValue& value);
    void Remove(const std::string& key);
    const Dictionary& GetDictionary() const;

    // Same type and same contents (numbers: same encoding and value).
    bool operator==(const PlatformValue& other) const;
    bool operator!=(const PlatformValue& other) const { return !(*this == other); }

private:
    Array& MutableArray();
    Dictionary& MutableDictionary();

    Type m_Type = kNone;
    char m_Encoding = 0;
    int64_t m_Integer = 0;   // signed encodings; the bits of unsigned ones
    double m_Double = 0.0;   // "f", "d" and dates
    std::string m_Bytes;
    std::shared_ptr<Array> m_Array;
    std::shared_ptr<Dictionary> m_Dictionary;
};

// The number encodings a platform number may carry, in the order the readers list them.
extern const char kPlatformNumberEncodings[13]; // "cCiIsSlLqQfd"

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUTF8(const char* text, size_t length);
