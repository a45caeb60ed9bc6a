#include "Platform/Host/InfoDictionary.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/KeyValueText.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"

namespace
{
InfoDictionary gMainBundleInfo;
bool gMainBundleInfoLoaded = false;
}

bool InfoDictionary::Parse(const char* data, size_t size, const std::string& sourceName, std::string& error)
{
    std::vector<KeyValueLine> entries;
    if (!ParseKeyValueText(data, size, sourceName, entries, error))
        return false;
    std::map<std::string, std::string> values;
    for (KeyValueLine& e : entries)
        values[e.key] = std::move(e.value);
    m_Values.swap(values);
    return true;
}

bool InfoDictionary::LoadFromFile(const std::string& path, std::string& error)
{
    std::string contents;
    bool missing = false;
    if (!ReadSettingsFile(path, contents, missing, error))
    {
        if (!missing)
            return false;
        m_Values.clear();
        return true;
    }
    return Parse(contents.data(), contents.size(), path, error);
}

const std::string* InfoDictionary::GetString(const std::string& key) const
{
    std::map<std::string, std::string>::const_iterator it = m_Values.find(key);
    return it == m_Values.end() ? nullptr : &it->second;
}

bool InfoDictionary::GetBool(const std::string& key, bool& value) const
{
    const std::string* text = GetString(key);
    return text && ParseBooleanText(*text, value);
}

std::vector<std::string> InfoDictionary::GetArray(const std::string& key) const
{
    const std::string* text = GetString(key);
    return text ? SplitCommaSeparatedList(*text) : std::vector<std::string>();
}

bool LoadMainBundleInfoDictionary(std::string& error)
{
    gMainBundleInfoLoaded = true;
    InfoDictionary loaded;
    if (!loaded.LoadFromFile(AppendPathName(GetBundlePath(), "Info"), error))
    {
        gMainBundleInfo.Clear();
        return false;
    }
    gMainBundleInfo = loaded;
    return true;
}

InfoDictionary& GetMainBundleInfoDictionary()
{
    if (!gMainBundleInfoLoaded)
    {
        std::string error;
        if (!LoadMainBundleInfoDictionary(error))
            VOREL_ERROR(error);
    }
    return gMainBundleInfo;
}
