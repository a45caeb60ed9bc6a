#pragma once

// Small platform services the engine's portable code calls: folders, the system language, the
// no-backup file attribute, network reachability, system-version checks, the idle timer, the
// monotonic clock, vibration, MD5 and platform-string conversions. Flat functions; the clock may
// be read on any thread, everything else is called on the main thread.

#include "Runtime/Core/Files/PlatformFolders.h" // GetBundlePath, GetDocumentsFolderPath, GetCachesFolderPath, GetLibraryFolderPath
#include "Platform/Host/PlatformValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The platform's search-path folders: 9 documents, 5 library, 13 caches; empty for any other.
std::string GetSearchPathFolder(int directory);

// The engine's system-language number of the first "AppleLanguages" entry of the user defaults,
// read on the first call and kept; 40 (unknown) when the array is missing or empty.
int GetSystemLanguage();
// The table lookup behind it: the first two characters of a language code; 40 when none matches.
int SystemLanguageFromLanguageCode(const char* code);
// The number for an "AppleLanguages" value (its first entry); 40 for anything else.
int SystemLanguageFromLanguages(const PlatformValue& languages);

// The extended attribute "user.com.apple.MobileBackup" (one byte, 1): set / removed; the system
// call's result is returned unchanged (0, or -1 with errno set).
int SetNoBackupFileAttribute(const char* path);
int ClearNoBackupFileAttribute(const char* path);

// 0 not reachable, 1 through the carrier's data network, 2 through the local network.
int GetInternetReachability();
// The rules behind it, for a set of reachability flags (readable: whether they could be read).
int InternetReachabilityFromFlags(bool readable, uint32_t flags);

// The device's system version compared numerically: at least minimum and below maximum.
bool IsSystemVersionInRange(const char* minimum, const char* maximum);
// The system version is not below version (numeric comparison: "10.0" is above "9.3").
bool IsSystemVersionAtLeast(const char* version);
// The same comparisons of a given system version.
bool IsVersionInRange(const char* systemVersion, const char* minimum, const char* maximum);
bool IsVersionAtLeast(const char* systemVersion, const char* version);

// The screen may darken unless the application's idle timer is disabled.
bool GetScreenCanDarken();
void SetScreenCanDarken(bool canDarken);

// Seconds since the first call (which answers 0), from the platform's monotonic clock; never
// decreases, on any thread.
double GetTimeSinceStartup();

// Plays the vibration (recorded by the host; there is no motor).
void VibrateDevice();

// MD5 of length bytes at data into out; always true.
bool ComputeMD5(const void* data, size_t length, unsigned char out[16]);

// Platform strings are the host's string values. The engine string is the UTF-8 text, empty when
// the value is not a string. A null or invalid UTF-8 text gives the empty platform string.
std::string PlatformStringToString(const PlatformValue& platformString);
PlatformValue StringToPlatformString(const char* text);
