#pragma once

#include "Platform/Host/PlatformValue.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The host's user defaults: an application domain kept in one file, over a read-only global domain
// built at start from the environment ("AppleLanguages" from LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
// Reads look in the application domain first. Every operation takes the store's lock, so any
// thread may call; the engine calls from the main thread.
//
// File: line-based text.
//   VorelUserDefaults 1
//   <type> <key> <value>          one line per entry, keys in byte order
//   end <entry count> <CRC-32 of every byte before this line, 8 lower-case hex digits>
// <type> is a number's encoding character ("cCiIsSlLqQfd", value in decimal), "@" a string,
// "x" data, "t" a date (seconds, decimal), "a" an array, "o" a dictionary. Keys, strings and data
// are written as '"' followed by the bytes, every byte outside "!".."~" and every "%" as "%XX";
// an array's value is such a token of its elements' "<type> <value>" pairs joined by blanks, a
// dictionary's of its "<key> <type> <value>" triples.
//
// A file that does not parse, is longer than kUserDefaultsMaxFileBytes, or whose count or CRC
// disagrees gives an empty application domain and one log line naming the file and the reason,
// and is renamed aside to "<name>.bad" (or "<name>.1.bad", ... when that exists) so that the next
// Synchronize cannot destroy it; when even the rename fails, the store refuses to write over the
// file. What is not a regular file (a folder, a FIFO, a device) or cannot be read is left in place,
// and the store refuses to write over it too. A missing file is an empty domain without a message.
// The largest file the store reads, and so the largest it writes.
constexpr size_t kUserDefaultsMaxFileBytes = size_t(16) << 20;

class UserDefaults
{
public:
    // An empty path keeps the application domain in memory only (Synchronize then fails).
    explicit UserDefaults(const std::string& path);
    UserDefaults(const std::string& path, const PlatformValue& globalDomain);

    // The process-wide store the platform code uses. Its file is "<library>/Preferences/UserDefaults"
    // unless SetStandardUserDefaultsPath chose another before.
    static UserDefaults& Standard();
    // Replaces the standard store by one over path (read now). Start-up and tests only: references
    // to the previous store become invalid.
    static void SetStandardUserDefaultsPath(const std::string& path);
    static std::string GetDefaultStandardPath();

    // A none value when the key is in neither domain.
    PlatformValue ObjectForKey(const std::string& key) const;
    bool HasObjectForKey(const std::string& key) const;
    void SetObject(const std::string& key, const PlatformValue& value); // a none value removes
    void RemoveObject(const std::string& key);                          // application domain only

    // Typed setters, as the platform's: integer "i" (32-bit device), float "f", double "d",
    // bool "c", 64-bit "q".
    void SetInteger(const std::string& key, int32_t value) { SetObject(key, PlatformValue::Int(value)); }
    void SetFloat(const std::string& key, float value) { SetObject(key, PlatformValue::Float(value)); }
    void SetDouble(const std::string& key, double value) { SetObject(key, PlatformValue::Double(value)); }
    void SetBool(const std::string& key, bool value) { SetObject(key, PlatformValue::Bool(value)); }
    void SetLongLong(const std::string& key, int64_t value) { SetObject(key, PlatformValue::LongLong(value)); }

    // Both domains merged, the application domain's values winning.
    PlatformValue DictionaryRepresentation() const;
    std::vector<std::string> AllKeys() const;
    size_t GetApplicationDomainCount() const;

    // Writes the application domain when it changed since the last write: temporary file, flush,
    // rename, folder sync. False (logged) when the write fails or is refused.
    bool Synchronize();

    const std::string& GetPath() const { return m_Path; }
    // Why the file was not read at construction; empty when it was read or missing.
    const std::string& GetLoadProblem() const { return m_LoadProblem; }

private:
    void Load();

    std::string m_Path;
    PlatformValue m_GlobalDomain;
    std::unordered_map<std::string, PlatformValue> m_Domain;
    bool m_Dirty = false;
    bool m_WriteRefused = false;
    std::string m_LoadProblem;
    mutable std::mutex m_Mutex;
    std::mutex m_WriteMutex;
};

// "AppleLanguages": the LANGUAGE list (":" separated) first, then the locale of LC_ALL, else
// LC_MESSAGES, else LANG; "pt_BR.UTF-8" becomes "pt-BR"; "C" and "POSIX" are left out, repeats too.
// environment answers a variable or null.
PlatformValue BuildGlobalUserDefaultsDomain(const char* (*environment)(const char* name));

// The file text of a domain; false with error when a value is nested deeper than the reader takes.
bool SerializeUserDefaults(const std::unordered_map<std::string, PlatformValue>& domain, std::string& text,
                           std::string& error);
// Parses a file text; false with the reason in error (out untouched then).
bool ParseUserDefaults(const char* data, size_t size, std::unordered_map<std::string, PlatformValue>& out,
                       std::string& error);
