#pragma once

// Player preferences: small named integers, floats and strings that survive restarts, kept in the
// standard user defaults. Every "@" of a key is stored as "_". A value is read back only as the
// kind it was stored as (an integer is not a float, a float not an integer); anything else gives
// the caller's default. Called on the main thread (the store itself is locked).

#include <string>

bool PlayerPrefsSetInt(const std::string& key, int value);
int PlayerPrefsGetInt(const std::string& key, int defaultValue);
bool PlayerPrefsSetFloat(const std::string& key, float value);
float PlayerPrefsGetFloat(const std::string& key, float defaultValue);
bool PlayerPrefsSetString(const std::string& key, const std::string& value);
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue);
bool PlayerPrefsHasKey(const std::string& key);
void PlayerPrefsDeleteKey(const std::string& key);
// Removes every key of the application's domain; the global domain ("AppleLanguages") stays.
void PlayerPrefsDeleteAll();
// Writes the store out now.
void PlayerPrefsSync();
