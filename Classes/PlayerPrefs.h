#pragma once

#include <string>

bool PlayerPrefsSetString(const std::string& key, const std::string& value);
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue);
bool PlayerPrefsSetInt(const std::string& key, int value);
int PlayerPrefsGetInt(const std::string& key, int defaultValue);
bool PlayerPrefsSetFloat(const std::string& key, float value);
float PlayerPrefsGetFloat(const std::string& key, float defaultValue);
bool PlayerPrefsHasKey(const std::string& key);
void PlayerPrefsDeleteKey(const std::string& key);
void PlayerPrefsSync();
