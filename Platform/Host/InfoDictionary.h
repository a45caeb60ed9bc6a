#pragma once

#include <map>
#include <string>
#include <vector>

// The application's "Info" settings: the file "Info" in the bundle folder, "key = value" lines
// (KeyValueText.h), arrays written as comma-separated values. The keys the platform layer reads are
// "UIStatusBarHidden", "UIStatusBarStyle", "UISupportedInterfaceOrientations" and
// "Vorel_LoadingActivityIndicatorStyle". A missing file is an empty dictionary.
class InfoDictionary
{
public:
    // Replaces the contents; on a malformed text nothing changes and error names source and line.
    bool Parse(const char* data, size_t size, const std::string& sourceName, std::string& error);
    // A missing file gives an empty dictionary and true.
    bool LoadFromFile(const std::string& path, std::string& error);
    void Clear() { m_Values.clear(); }

    bool HasKey(const std::string& key) const { return m_Values.count(key) != 0; }
    // Null when the key is missing.
    const std::string* GetString(const std::string& key) const;
    // False (value untouched) when the key is missing or not a boolean text.
    bool GetBool(const std::string& key, bool& value) const;
    // The comma-separated elements; empty when the key is missing.
    std::vector<std::string> GetArray(const std::string& key) const;
    size_t GetCount() const { return m_Values.size(); }

private:
    std::map<std::string, std::string> m_Values;
};

// The main bundle's dictionary, read from "<bundle>/Info" on first use (a malformed file is logged
// once and read as empty). The application start loads it explicitly and refuses a malformed file.
InfoDictionary& GetMainBundleInfoDictionary();
// Reads "<bundle>/Info" into the main bundle's dictionary now; false with error on a malformed file.
bool LoadMainBundleInfoDictionary(std::string& error);
