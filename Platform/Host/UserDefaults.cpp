#include "Platform/Host/UserDefaults.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/KeyValueText.h"
#include "Platform/Host/SafeFileWrite.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <zlib.h>

namespace
{
const char kUserDefaultsHeader[] = "VorelUserDefaults 1\n";
// Nesting of arrays and dictionaries the reader accepts (and so the writer refuses beyond).
const int kMaxUserDefaultsDepth = 64;

std::unique_ptr<UserDefaults> gStandardUserDefaults;
std::atomic<UserDefaults*> gStandardUserDefaultsPointer(nullptr); // read without the lock
std::mutex gStandardUserDefaultsMutex;

const char* EnvironmentVariable(const char* name)
{
    return getenv(name);
}

uint32_t Crc32Of(const char* data, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0)
    {
        uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

// ---- writing ----

void AppendEscapedToken(std::string& out, const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    out.push_back('"');
    for (unsigned char c : bytes)
    {
        if (c > ' ' && c <= '~' && c != '%')
            out.push_back(static_cast<char>(c));
        else
        {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

void AppendDecimal(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendDecimal(std::string& out, const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    out += buffer;
}

bool AppendTypedValue(std::string& out, const PlatformValue& value, int depth);

bool AppendContainerBody(std::string& body, const PlatformValue& value, int depth)
{
    bool first = true;
    if (value.GetType() == PlatformValue::kArray)
    {
        for (const PlatformValue& element : value.GetArray())
        {
            if (!first)
                body.push_back(' ');
            first = false;
            if (!AppendTypedValue(body, element, depth + 1))
                return false;
        }
        return true;
    }
    for (const auto& entry : value.GetDictionary())
    {
        if (!first)
            body.push_back(' ');
        first = false;
        AppendEscapedToken(body, entry.first);
        body.push_back(' ');
        if (!AppendTypedValue(body, entry.second, depth + 1))
            return false;
    }
    return true;
}

// "<type> <value>"; false for a none value or too deep a nesting.
bool AppendTypedValue(std::string& out, const PlatformValue& value, int depth)
{
    if (depth > kMaxUserDefaultsDepth)
        return false;
    switch (value.GetType())
    {
    case PlatformValue::kNone: return false;
    case PlatformValue::kString:
        out += "@ ";
        AppendEscapedToken(out, value.GetBytes());
        return true;
    case PlatformValue::kData:
        out += "x ";
        AppendEscapedToken(out, value.GetBytes());
        return true;
    case PlatformValue::kDate: AppendDecimal(out, "t %.17g", value.GetDate()); return true;
    case PlatformValue::kNumber:
    {
        const char e = value.GetEncoding();
        if (e == 'f')
            AppendDecimal(out, "f %.9g", static_cast<double>(value.FloatValue()));
        else if (e == 'd')
            AppendDecimal(out, "d %.17g", value.DoubleValue());
        else if (value.IsUnsignedEncoding())
            AppendDecimal(out, "%c %llu", e, static_cast<unsigned long long>(value.UnsignedLongLongValue()));
        else
            AppendDecimal(out, "%c %lld", e, static_cast<long long>(value.LongLongValue()));
        return true;
    }
    case PlatformValue::kArray:
    case PlatformValue::kDictionary:
    {
        std::string body;
        if (!AppendContainerBody(body, value, depth))
            return false;
        out += value.GetType() == PlatformValue::kArray ? "a " : "o ";
        AppendEscapedToken(out, body);
        return true;
    }
    }
    return false;
}

// ---- reading ----

struct TokenReader
{
    const char* p;
    const char* end;

    bool AtEnd() const { return p >= end; }
    // The next blank-separated token; false when none is left. Exactly one blank separates tokens.
    bool Next(const char*& begin, size_t& length)
    {
        if (p >= end)
            return false;
        begin = p;
        const char* blank = static_cast<const char*>(memchr(p, ' ', static_cast<size_t>(end - p)));
        const char* stop = blank ? blank : end;
        length = static_cast<size_t>(stop - p);
        p = blank ? blank + 1 : end;
        if (blank && p == end)
            return false; // a blank at the end of the text
        return length > 0;
    }
};

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool UnescapeToken(const char* token, size_t length, std::string& out)
{
    if (length == 0 || token[0] != '"')
        return false;
    out.clear();
    out.reserve(length - 1);
    for (size_t i = 1; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c == '%')
        {
            if (length - i < 3)
                return false;
            int hi = HexDigitValue(token[i + 1]), lo = HexDigitValue(token[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            const int byte = hi * 16 + lo;
            // Only the escaped forms the writer produces, so that a text has one spelling.
            if (byte > ' ' && byte <= '~' && byte != '%')
                return false;
            out.push_back(static_cast<char>(byte));
            i += 2;
        }
        else if (c > ' ' && c <= '~' && c != '"')
            out.push_back(static_cast<char>(c));
        else if (c == '"')
            out.push_back('"');
        else
            return false;
    }
    return true;
}

bool ParseSignedText(const std::string& text, int64_t minimum, int64_t maximum, int64_t& out)
{
    if (text.empty() || text.size() > 20)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (size_t k = i; k < text.size(); ++k)
    {
        if (text[k] < '0' || text[k] > '9')
            return false;
    }
    errno = 0;
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < minimum || v > maximum)
        return false;
    out = v;
    return true;
}

bool ParseUnsignedText(const std::string& text, uint64_t maximum, uint64_t& out)
{
    if (text.empty() || text.size() > 20)
        return false;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    errno = 0;
    unsigned long long v = strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > maximum)
        return false;
    out = v;
    return true;
}

bool ParseFloatingText(const std::string& text, double& out)
{
    if (text.empty() || text.size() > 40)
        return false;
    for (char c : text)
    {
        // Decimal forms only (and "nan", "inf"): no hex floats, no blanks.
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'n' || c == 'a' ||
              c == 'i' || c == 'f'))
            return false;
    }
    char* stop = nullptr;
    out = strtod(text.c_str(), &stop);
    return stop == text.c_str() + text.size();
}

bool ParseTypedValue(TokenReader& reader, int depth, PlatformValue& out);

bool ParseValueOfType(char type, const char* token, size_t length, int depth, PlatformValue& out)
{
    if (depth > kMaxUserDefaultsDepth)
        return false;
    std::string text;
    switch (type)
    {
    case '@':
    case 'x':
        if (!UnescapeToken(token, length, text))
            return false;
        out = type == '@' ? PlatformValue::String(text) : PlatformValue::Data(text.data(), text.size());
        return true;
    case 't':
    {
        double seconds = 0.0;
        if (!ParseFloatingText(std::string(token, length), seconds))
            return false;
        out = PlatformValue::Date(seconds);
        return true;
    }
    case 'a':
    case 'o':
    {
        if (!UnescapeToken(token, length, text))
            return false;
        PlatformValue container = type == 'a' ? PlatformValue::MakeArray() : PlatformValue::MakeDictionary();
        TokenReader inner{text.data(), text.data() + text.size()};
        std::string key;
        while (!inner.AtEnd())
        {
            if (type == 'o')
            {
                const char* k;
                size_t kl;
                if (!inner.Next(k, kl) || !UnescapeToken(k, kl, key) || container.Find(key))
                    return false;
            }
            PlatformValue element;
            if (!ParseTypedValue(inner, depth + 1, element))
                return false;
            if (type == 'a')
                container.Append(element);
            else
                container.Set(key, element);
        }
        out = container;
        return true;
    }
    default: break;
    }
    const std::string number(token, length);
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0.0;
    bool ok = false;
    switch (type)
    {
    case 'c': ok = ParseSignedText(number, INT8_MIN, INT8_MAX, s); break;
    case 's': ok = ParseSignedText(number, INT16_MIN, INT16_MAX, s); break;
    case 'i':
    case 'l': ok = ParseSignedText(number, INT32_MIN, INT32_MAX, s); break;
    case 'q': ok = ParseSignedText(number, INT64_MIN, INT64_MAX, s); break;
    case 'C': ok = ParseUnsignedText(number, UINT8_MAX, u); break;
    case 'S': ok = ParseUnsignedText(number, UINT16_MAX, u); break;
    case 'I':
    case 'L': ok = ParseUnsignedText(number, UINT32_MAX, u); break;
    case 'Q': ok = ParseUnsignedText(number, UINT64_MAX, u); break;
    case 'f':
    case 'd': ok = ParseFloatingText(number, d); break;
    default: return false;
    }
    return ok && PlatformValue::MakeNumber(type, s, u, d, out);
}

bool ParseTypedValue(TokenReader& reader, int depth, PlatformValue& out)
{
    const char* t;
    size_t tl;
    const char* v;
    size_t vl;
    if (!reader.Next(t, tl) || tl != 1 || !reader.Next(v, vl))
        return false;
    return ParseValueOfType(t[0], v, vl, depth, out);
}

std::string LanguageTagFromLocale(const std::string& locale)
{
    std::string tag = locale.substr(0, locale.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX")
        return std::string();
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}
}

bool SerializeUserDefaults(const std::unordered_map<std::string, PlatformValue>& domain, std::string& text,
                           std::string& error)
{
    std::vector<const std::pair<const std::string, PlatformValue>*> entries;
    entries.reserve(domain.size());
    for (const auto& entry : domain)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string out = kUserDefaultsHeader;
    size_t count = 0;
    for (const auto* entry : entries)
    {
        std::string line;
        if (!AppendTypedValue(line, entry->second, 0))
        {
            error = "the value of \"" + entry->first + "\" is nested deeper than " +
                    std::to_string(kMaxUserDefaultsDepth) + " levels";
            return false;
        }
        // "<type> <key> <value>": the key goes between the type and the value.
        const size_t blank = line.find(' ');
        out.append(line, 0, blank + 1);
        AppendEscapedToken(out, entry->first);
        out.append(line, blank, std::string::npos);
        out.push_back('\n');
        ++count;
    }
    char footer[64];
    snprintf(footer, sizeof(footer), "end %zu %08x\n", count, Crc32Of(out.data(), out.size()));
    out += footer;
    if (out.size() > kUserDefaultsMaxFileBytes)
    {
        // The reader refuses such a file: the previous one is kept instead.
        error = "the file would be longer than " + std::to_string(size_t(kUserDefaultsMaxFileBytes)) + " bytes";
        return false;
    }
    text.swap(out);
    return true;
}

bool ParseUserDefaults(const char* data, size_t size, std::unordered_map<std::string, PlatformValue>& out,
                       std::string& error)
{
    const size_t headerLength = sizeof(kUserDefaultsHeader) - 1;
    if (size < headerLength || memcmp(data, kUserDefaultsHeader, headerLength) != 0)
    {
        error = "not a user-defaults file (header missing)";
        return false;
    }
    if (data[size - 1] != '\n')
    {
        error = "the file is cut short (no final line end)";
        return false;
    }
    // The footer is the last line.
    size_t footerStart = size - 1;
    while (footerStart > 0 && data[footerStart - 1] != '\n')
        --footerStart;
    if (footerStart < headerLength)
    {
        error = "the count and CRC line is missing";
        return false;
    }
    unsigned long long count = 0;
    unsigned int crc = 0;
    {
        const std::string footer(data + footerStart, size - 1 - footerStart);
        char countText[21] = {0}, crcText[9] = {0};
        int consumed = 0;
        if (footer.size() > 40 || sscanf(footer.c_str(), "end %20[0-9] %8[0-9a-f]%n", countText, crcText, &consumed) != 2 ||
            consumed != static_cast<int>(footer.size()) || strlen(crcText) != 8)
        {
            error = "the count and CRC line is missing or malformed";
            return false;
        }
        errno = 0;
        count = strtoull(countText, nullptr, 10);
        if (errno == ERANGE)
        {
            error = "the entry count is out of range";
            return false;
        }
        crc = static_cast<unsigned int>(strtoul(crcText, nullptr, 16));
    }
    const uint32_t actual = Crc32Of(data, footerStart);
    if (actual != crc)
    {
        char reason[96];
        snprintf(reason, sizeof(reason), "CRC mismatch (stored %08x, computed %08x)", crc, actual);
        error = reason;
        return false;
    }
    std::unordered_map<std::string, PlatformValue> domain;
    const char* p = data + headerLength;
    const char* end = data + footerStart;
    size_t lineNumber = 1;
    std::string key;
    while (p < end)
    {
        ++lineNumber;
        const char* lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        TokenReader reader{p, lineEnd};
        const char* t;
        size_t tl;
        const char* k;
        size_t kl;
        const char* v;
        size_t vl;
        PlatformValue value;
        if (!reader.Next(t, tl) || tl != 1 || !reader.Next(k, kl) || !UnescapeToken(k, kl, key) ||
            !reader.Next(v, vl) || !reader.AtEnd() || !ParseValueOfType(t[0], v, vl, 0, value))
        {
            error = "line " + std::to_string(lineNumber) + " does not parse";
            return false;
        }
        if (!domain.emplace(key, std::move(value)).second)
        {
            error = "line " + std::to_string(lineNumber) + " repeats the key \"" + key + "\"";
            return false;
        }
        p = lineEnd + 1;
    }
    if (count != domain.size())
    {
        error = "the entry count disagrees (stored " + std::to_string(count) + ", found " +
                std::to_string(domain.size()) + ")";
        return false;
    }
    out.swap(domain);
    return true;
}

PlatformValue BuildGlobalUserDefaultsDomain(const char* (*environment)(const char* name))
{
    std::vector<std::string> tags;
    auto add = [&tags](const std::string& locale) {
        std::string tag = LanguageTagFromLocale(locale);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    };
    const char* list = environment("LANGUAGE");
    if (list)
    {
        std::string all = list;
        size_t start = 0;
        while (start <= all.size())
        {
            size_t colon = all.find(':', start);
            if (colon == std::string::npos)
                colon = all.size();
            add(all.substr(start, colon - start));
            start = colon + 1;
        }
    }
    const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kLocaleVariables)
    {
        const char* locale = environment(name);
        if (locale && locale[0])
        {
            add(locale);
            break;
        }
    }
    PlatformValue languages = PlatformValue::MakeArray();
    for (const std::string& tag : tags)
        languages.Append(PlatformValue::String(tag));
    PlatformValue domain = PlatformValue::MakeDictionary();
    domain.Set("AppleLanguages", languages);
    return domain;
}

UserDefaults::UserDefaults(const std::string& path)
    : UserDefaults(path, BuildGlobalUserDefaultsDomain(&EnvironmentVariable))
{
}

UserDefaults::UserDefaults(const std::string& path, const PlatformValue& globalDomain)
    : m_Path(path), m_GlobalDomain(globalDomain)
{
    Load();
}

void UserDefaults::Load()
{
    if (m_Path.empty())
        return;
    std::string contents, error;
    const SettingsFileRead read = ReadSettingsFile(m_Path, kUserDefaultsMaxFileBytes, contents, error);
    if (read == SettingsFileRead::kMissing)
        return;
    if (read == SettingsFileRead::kUnreadable)
    {
        // Not a regular file, or one this process may not read: it is left where it is, and no
        // save may put a file in its place.
        m_LoadProblem = error;
        m_WriteRefused = true;
        VOREL_ERROR("User defaults \"" + m_Path + "\" not read (" + m_LoadProblem + "); starting empty, and it will not be written over");
        return;
    }
    if (read == SettingsFileRead::kRead && ParseUserDefaults(contents.data(), contents.size(), m_Domain, error))
        return;
    m_LoadProblem = error;
    m_Domain.clear();
    std::string aside;
    if (MoveFileAsideWithoutReplacing(m_Path, ".bad", aside, error))
        VOREL_ERROR("User defaults \"" + m_Path + "\" not read (" + m_LoadProblem + "); starting empty, the file is kept as \"" +
                    aside + "\"");
    else
    {
        m_WriteRefused = true;
        VOREL_ERROR("User defaults \"" + m_Path + "\" not read (" + m_LoadProblem + "); starting empty, and since it cannot be renamed to \"" +
                    aside + "\" (" + error + ") it will not be written over");
    }
}

UserDefaults& UserDefaults::Standard()
{
    UserDefaults* standard = gStandardUserDefaultsPointer.load(std::memory_order_acquire);
    if (standard)
        return *standard;
    std::lock_guard<std::mutex> lock(gStandardUserDefaultsMutex);
    if (!gStandardUserDefaults)
    {
        gStandardUserDefaults.reset(new UserDefaults(GetDefaultStandardPath()));
        gStandardUserDefaultsPointer.store(gStandardUserDefaults.get(), std::memory_order_release);
    }
    return *gStandardUserDefaults;
}

void UserDefaults::SetStandardUserDefaultsPath(const std::string& path)
{
    std::unique_ptr<UserDefaults> fresh(new UserDefaults(path));
    std::lock_guard<std::mutex> lock(gStandardUserDefaultsMutex);
    gStandardUserDefaults.swap(fresh);
    gStandardUserDefaultsPointer.store(gStandardUserDefaults.get(), std::memory_order_release);
}

std::string UserDefaults::GetDefaultStandardPath()
{
    const std::string library = GetLibraryFolderPath();
    return library.empty() ? std::string() : AppendPathName(library, "Preferences/UserDefaults");
}

PlatformValue UserDefaults::ObjectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::unordered_map<std::string, PlatformValue>::const_iterator it = m_Domain.find(key);
    if (it != m_Domain.end())
        return it->second;
    const PlatformValue* global = m_GlobalDomain.Find(key);
    return global ? *global : PlatformValue();
}

bool UserDefaults::HasObjectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Domain.count(key) != 0 || m_GlobalDomain.Find(key) != nullptr;
}

void UserDefaults::SetObject(const std::string& key, const PlatformValue& value)
{
    if (value.IsNone())
    {
        RemoveObject(key);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Domain[key] = value;
    m_Dirty = true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Domain.erase(key) != 0)
        m_Dirty = true;
}

PlatformValue UserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    PlatformValue::Dictionary merged = m_GlobalDomain.GetDictionary();
    for (const auto& entry : m_Domain)
        merged[entry.first] = entry.second;
    return PlatformValue::MakeDictionary(std::move(merged));
}

std::vector<std::string> UserDefaults::AllKeys() const
{
    PlatformValue all = DictionaryRepresentation();
    std::vector<std::string> keys;
    keys.reserve(all.GetCount());
    for (const auto& entry : all.GetDictionary())
        keys.push_back(entry.first);
    return keys;
}

size_t UserDefaults::GetApplicationDomainCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Domain.size();
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> writeLock(m_WriteMutex);
    std::string text, error;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Dirty)
            return true;
        if (m_Path.empty())
        {
            VOREL_ERROR("User defaults kept in memory only: nothing is written");
            return false;
        }
        if (m_WriteRefused)
        {
            VOREL_ERROR("User defaults \"" + m_Path + "\" not written: the file that was not read stays as it is");
            return false;
        }
        if (!SerializeUserDefaults(m_Domain, text, error))
        {
            VOREL_ERROR("User defaults \"" + m_Path + "\" not written: " + error);
            return false;
        }
        m_Dirty = false;
    }
    if (!WriteFileAtomically(m_Path, text, error))
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Dirty = true;
        VOREL_ERROR("User defaults \"" + m_Path + "\" not written: " + error);
        return false;
    }
    return true;
}
