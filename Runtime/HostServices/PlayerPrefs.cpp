#include "Runtime/HostServices/PlayerPrefs.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Platform/Host/UserDefaults.h"

#include <algorithm>
#include <cstring>

namespace
{
// The stored key: every "@" becomes "_". Keys without one (the usual case) are used as given.
class PreferenceKey
{
public:
    explicit PreferenceKey(const std::string& key) : m_Key(&key)
    {
        if (key.find('@') != std::string::npos)
        {
            m_Converted = key;
            std::replace(m_Converted.begin(), m_Converted.end(), '@', '_');
            m_Key = &m_Converted;
        }
    }
    operator const std::string&() const { return *m_Key; }

private:
    const std::string* m_Key;
    std::string m_Converted;
};
}

bool PlayerPrefsSetInt(const std::string& key, int value)
{
    UserDefaults::Standard().SetInteger(PreferenceKey(key), value);
    return true;
}

bool PlayerPrefsSetFloat(const std::string& key, float value)
{
    UserDefaults::Standard().SetFloat(PreferenceKey(key), value);
    return true;
}

bool PlayerPrefsSetString(const std::string& key, const std::string& value)
{
    // The value is a C text: it ends at a NUL, and text that is not UTF-8 becomes the empty string.
    UserDefaults::Standard().SetObject(PreferenceKey(key), StringToPlatformString(value.c_str()));
    return true;
}

int PlayerPrefsGetInt(const std::string& key, int defaultValue)
{
    const PlatformValue value = UserDefaults::Standard().ObjectForKey(PreferenceKey(key));
    if (!value.IsNumber() || strchr("cCiIsSlLqQ", value.GetEncoding()) == nullptr)
        return defaultValue;
    return value.IntValue();
}

float PlayerPrefsGetFloat(const std::string& key, float defaultValue)
{
    const PlatformValue value = UserDefaults::Standard().ObjectForKey(PreferenceKey(key));
    if (!value.IsNumber() || !value.IsFloatingEncoding())
        return defaultValue;
    return value.FloatValue();
}

std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue)
{
    const PlatformValue value = UserDefaults::Standard().ObjectForKey(PreferenceKey(key));
    return value.IsString() ? value.GetBytes() : defaultValue;
}

bool PlayerPrefsHasKey(const std::string& key)
{
    return UserDefaults::Standard().HasObjectForKey(PreferenceKey(key));
}

void PlayerPrefsDeleteKey(const std::string& key)
{
    UserDefaults::Standard().RemoveObject(PreferenceKey(key));
}

void PlayerPrefsDeleteAll()
{
    UserDefaults& defaults = UserDefaults::Standard();
    const std::vector<std::string> keys = defaults.AllKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        defaults.RemoveObject(keys[i]);
}

void PlayerPrefsSync()
{
    UserDefaults::Standard().Synchronize();
}
