#include "Platform/Host/HostDevice.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/KeyValueText.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/Host/SafeFileWrite.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <cctype>
#include <cstdlib>
#include <sys/random.h>
#include <unistd.h>

namespace
{
bool ParseProfileInt(const std::string& text, int minimum, int maximum, int& out)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    int v = atoi(text.c_str());
    if (v < minimum || v > maximum)
        return false;
    out = v;
    return true;
}

bool ApplyProfileEntry(const KeyValueLine& e, HostDeviceProfile& p, const char*& reason)
{
    const std::string& v = e.value;
    const std::string& k = e.key;
    reason = "the value does not parse";
    if (k == "model")
        p.model = v;
    else if (k == "systemName")
        p.systemName = v;
    else if (k == "systemVersion")
        p.systemVersion = v;
    else if (k == "name")
        p.name = v;
    else if (k == "idiom")
    {
        if (v == "phone")
            p.idiom = kHostIdiomPhone;
        else if (v == "pad")
            p.idiom = kHostIdiomPad;
        else
            return false;
    }
    else if (k == "orientation")
        return ParseProfileInt(v, 0, kHostDeviceOrientationMax, p.orientation);
    else if (k == "advertising")
        return ParseBooleanText(v, p.hasAdvertisingFramework);
    else if (k == "advertisingIdentifier")
    {
        if (!IsUUIDString(v))
            return false;
        p.advertisingIdentifier = v;
    }
    else if (k == "advertisingTracking")
        return ParseBooleanText(v, p.advertisingTrackingEnabled);
    else if (k == "accelerometer")
        return ParseBooleanText(v, p.hasAccelerometer);
    else if (k == "gyroscope")
        return ParseBooleanText(v, p.hasGyroscope);
    else if (k == "localNotifications")
        return ParseBooleanText(v, p.hasLocalNotificationClass);
    else if (k == "gameKit")
        return ParseBooleanText(v, p.hasGameKit);
    else if (k == "deviceToken")
    {
        if (v.size() % 2 != 0 || v.size() > 256)
            return false;
        std::string bytes;
        for (size_t i = 0; i < v.size(); i += 2)
        {
            char* end = nullptr;
            const std::string pair = v.substr(i, 2);
            const long b = strtol(pair.c_str(), &end, 16);
            if (*end != 0 || !isxdigit((unsigned char)pair[0]))
                return false;
            bytes.push_back(char(b));
        }
        p.deviceToken = bytes;
    }
    else if (k == "remoteRegistrationError")
        p.remoteRegistrationError = v;
    else if (k == "camera")
    {
        HostCameraProfile camera;
        if (!ParseCameraProfileText(v, camera))
            return false;
        p.cameras.push_back(camera);
    }
    else if (k == "videoTextureCache")
    {
        if (v != "ok" && v != "fail")
            return false;
        p.failVideoTextureCache = v == "fail";
    }
    else if (k == "screen")
        return ParseScreenSizeText(v, p.screenWidth, p.screenHeight, p.screenScale);
    else if (k == "refuseGLES")
    {
        unsigned mask = 0;
        if (v != "none")
        {
            for (size_t i = 0; i < v.size(); ++i)
            {
                if ((v[i] == '2' || v[i] == '3') && (i + 1 == v.size() || v[i + 1] == ','))
                    mask |= 1u << (v[i] - '0');
                else if (v[i] != ',' || i == 0)
                    return false;
            }
        }
        p.refusedGLESAPIs = mask;
    }
    else if (k == "fontFolders")
    {
        // Empty names between separators are skipped; a value made only of separators names none.
        std::vector<std::string> folders;
        size_t start = 0;
        while (start <= v.size())
        {
            size_t end = v.find(':', start);
            if (end == std::string::npos)
                end = v.size();
            if (end > start)
                folders.push_back(v.substr(start, end - start));
            start = end + 1;
        }
        if (folders.empty() && !v.empty())
            return false;
        p.fontFolders = folders;
    }
    else
    {
        reason = "unknown key";
        return false;
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::vector<std::string> SplitText(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool ParsePositiveNumber(const std::string& text, double maximum, double& out)
{
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(v > 0.0) || v > maximum)
        return false;
    out = v;
    return true;
}
}

bool ParseCameraProfileText(const std::string& text, HostCameraProfile& camera)
{
    std::vector<std::string> fields = SplitText(text, '|');
    if (fields.size() != 5 || fields[0].empty())
        return false;
    HostCameraProfile result;
    result.name = fields[0];
    if (fields[1] != "front" && fields[1] != "back")
        return false;
    result.frontFacing = fields[1] == "front";
    if (!fields[2].empty())
    {
        for (const std::string& size : SplitText(fields[2], ','))
        {
            size_t x = size.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseProfileInt(size.substr(0, x), 1, 8192, w) ||
                !ParseProfileInt(size.substr(x + 1), 1, 8192, h))
                return false;
            result.presets.emplace_back(w, h);
        }
    }
    if (!fields[3].empty())
    {
        for (const std::string& range : SplitText(fields[3], ','))
        {
            size_t dash = range.find('-');
            double lo = 0, hi = 0;
            if (dash == std::string::npos || !ParsePositiveNumber(range.substr(0, dash), 240, lo) ||
                !ParsePositiveNumber(range.substr(dash + 1), 240, hi) || lo > hi)
                return false;
            result.frameRateRanges.emplace_back(lo, hi);
        }
    }
    if (fields[4] != "lock" && fields[4] != "nolock")
        return false;
    result.lockSucceeds = fields[4] == "lock";
    camera = result;
    return true;
}

bool ParseDeviceProfile(const char* data, size_t size, const std::string& sourceName, HostDeviceProfile& profile,
                        std::string& error)
{
    std::vector<KeyValueLine> entries;
    if (!ParseKeyValueText(data, size, sourceName, entries, error))
        return false;
    HostDeviceProfile result = profile;
    for (const KeyValueLine& e : entries)
    {
        const char* reason = "";
        if (!ApplyProfileEntry(e, result, reason))
        {
            error = sourceName + ":" + std::to_string(e.line) + ": " + reason + " (\"" + e.key.substr(0, 64) + "\")";
            return false;
        }
    }
    profile = result;
    return true;
}

bool LoadDeviceProfile(const std::string& path, HostDeviceProfile& profile, std::string& error)
{
    std::string contents;
    bool missing = false;
    if (!ReadSettingsFile(path, contents, missing, error))
    {
        if (missing)
            error = path + ": no such device profile";
        return false;
    }
    return ParseDeviceProfile(contents.data(), contents.size(), path, profile, error);
}

bool ParseScreenSizeText(const std::string& text, int& width, int& height, float& scale)
{
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    size_t at = text.find('@', x);
    std::string w = text.substr(0, x);
    std::string h = text.substr(x + 1, at == std::string::npos ? std::string::npos : at - x - 1);
    int pw = 0, ph = 0;
    if (!ParseProfileInt(w, 1, 65535, pw) || !ParseProfileInt(h, 1, 65535, ph))
        return false;
    float ps = 1.0f;
    if (at != std::string::npos)
    {
        const std::string s = text.substr(at + 1);
        if (s.empty() || s.size() > 16)
            return false;
        char* end = nullptr;
        double parsed = strtod(s.c_str(), &end);
        if (end != s.c_str() + s.size() || !(parsed > 0.0 && parsed <= 16.0))
            return false;
        ps = static_cast<float>(parsed);
    }
    width = pw;
    height = ph;
    scale = ps;
    return true;
}

int CompareNumericStrings(const char* a, const char* b)
{
    while (*a && *b)
    {
        if (IsDigit(*a) && IsDigit(*b))
        {
            while (*a == '0')
                ++a;
            while (*b == '0')
                ++b;
            const char* da = a;
            const char* db = b;
            while (IsDigit(*a))
                ++a;
            while (IsDigit(*b))
                ++b;
            size_t la = static_cast<size_t>(a - da), lb = static_cast<size_t>(b - db);
            if (la != lb)
                return la < lb ? -1 : 1;
            int c = strncmp(da, db, la);
            if (c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }
        if (*a != *b)
            return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
        ++a;
        ++b;
    }
    if (*a)
        return 1;
    if (*b)
        return -1;
    return 0;
}

HostDevice& HostDevice::Current()
{
    static HostDevice device;
    return device;
}

void HostDevice::SetProfile(const HostDeviceProfile& profile)
{
    m_Profile = profile;
    m_Orientation = profile.orientation;
}

void HostDevice::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    if (IsGeneratingDeviceOrientationNotifications())
        NotificationCenter::Default().Post("UIDeviceOrientationDidChangeNotification", this);
}

void HostDevice::EndGeneratingDeviceOrientationNotifications()
{
    if (m_OrientationNotificationCount > 0)
        --m_OrientationNotificationCount;
}

bool HostDevice::RespondsToIdentifierForVendor() const
{
    return CompareNumericStrings(m_Profile.systemVersion.c_str(), "6.0") >= 0;
}

std::string HostDevice::GetIdentifierForVendor()
{
    const std::string library = GetLibraryFolderPath();
    if (!m_VendorIdentifier.empty() && library == m_VendorIdentifierFolder)
        return m_VendorIdentifier;
    m_VendorIdentifier.clear();
    m_VendorIdentifierFolder = library;
    if (!library.empty())
    {
        const std::string path = AppendPathName(library, "VendorIdentifier");
        std::string contents, error;
        bool missing = false;
        if (ReadSettingsFile(path, contents, missing, error))
        {
            while (!contents.empty() && (contents.back() == '\n' || contents.back() == '\r'))
                contents.pop_back();
            if (IsUUIDString(contents))
                m_VendorIdentifier = contents;
            else
                VOREL_ERROR(path + ": not an identifier; a new one is made");
        }
        if (m_VendorIdentifier.empty())
        {
            std::string fresh = MakeRandomUUIDString();
            if (!WriteFileAtomically(path, fresh + "\n", error))
                VOREL_ERROR("The vendor identifier cannot be kept: " + error);
            m_VendorIdentifier = fresh;
        }
    }
    else
        m_VendorIdentifier = MakeRandomUUIDString();
    return m_VendorIdentifier;
}

std::string MakeRandomUUIDString()
{
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Without the kernel's generator, fall back to the C library's (still unique enough
            // for an installation identifier once seeded from the clock and the process).
            srand(static_cast<unsigned>(time(nullptr)) ^ static_cast<unsigned>(getpid()));
            for (; filled < sizeof(bytes); ++filled)
                bytes[filled] = static_cast<unsigned char>(rand() & 0xFF);
            break;
        }
        filled += static_cast<size_t>(n);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool IsUUIDString(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
                return false;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::vector<std::string> GetDefaultHostFontFolders()
{
#ifdef VOREL_DEJAVU_FONT_DIR
    return {VOREL_DEJAVU_FONT_DIR};
#else
    return {};
#endif
}
