#pragma once

#include <string>
#include <utility>
#include <vector>

// The host's device: what the platform's device and main-screen objects answer. The profile is
// set at start-up (HostApplicationMain reads "-device", "-screen", "-system-version") and read on
// the main thread afterwards.

enum HostUserInterfaceIdiom
{
    kHostIdiomPhone = 0,
    kHostIdiomPad = 1
};

// Device orientations as the platform numbers them: 0 unknown, 1 portrait, 2 portrait upside
// down, 3 landscape left, 4 landscape right, 5 face up, 6 face down.
enum { kHostDeviceOrientationMax = 6 };

// The default font folders of a profile: the folder of fonts-dejavu-core's files found at configure time.
std::vector<std::string> GetDefaultHostFontFolders();

// A camera of the device profile: what the capture stand-in (Platform/Media) offers.
struct HostCameraProfile
{
    std::string name;
    bool frontFacing = false;
    std::vector<std::pair<int, int>> presets; // the preset sizes the session accepts
    std::vector<std::pair<double, double>> frameRateRanges; // min, max frames per second
    bool lockSucceeds = true; // lockForConfiguration:
};

struct HostDeviceProfile
{
    std::string model = "iPhone4,1";      // "hw.machine"
    std::string systemName = "iPhone OS";
    std::string systemVersion = "7.1";
    std::string name = "Vorel Host";
    int idiom = kHostIdiomPhone;
    int orientation = 1;
    bool hasAdvertisingFramework = false;
    std::string advertisingIdentifier = "00000000-0000-0000-0000-000000000000";
    bool advertisingTrackingEnabled = false;
    bool hasAccelerometer = true;
    bool hasGyroscope = true;
    // The GL ES APIs the device refuses to make contexts for: bit 1 << api (2 or 3).
    unsigned refusedGLESAPIs = 0;
    // The platform services the device offers: the local-notification class, the GameKit player
    // class; the answer to a remote-notification registration: the token bytes when there are
    // any, else an error with remoteRegistrationError as its description (may be empty).
    bool hasLocalNotificationClass = true;
    bool hasGameKit = true;
    std::string deviceToken;
    std::string remoteRegistrationError;
    // The main screen, in points, and its scale (pixels per point).
    int screenWidth = 320;
    int screenHeight = 480;
    float screenScale = 2.0f;
    // "camera" lines, in order; the video texture cache's creation calls fail when set.
    std::vector<HostCameraProfile> cameras;
    bool failVideoTextureCache = false;
    // The folders the system font list is read from (Platform/Fonts); by default the folder of
    // the build's default font package.
    std::vector<std::string> fontFolders = GetDefaultHostFontFolders();
};

// "<name>|front|back|<w>x<h>,<w>x<h>...|<min>-<max>,...|lock|nolock": a camera of the profile.
bool ParseCameraProfileText(const std::string& text, HostCameraProfile& camera);

// A device profile file: "key = value" lines (KeyValueText.h) with the keys "model", "systemName",
// "systemVersion", "name", "idiom" (phone, pad), "orientation" (0-6), "advertising",
// "advertisingIdentifier", "advertisingTracking", "accelerometer", "gyroscope" (booleans),
// "screen" (<w>x<h>[@<scale>]), "localNotifications" and "gameKit" (booleans),
// "deviceToken" (an even number of hex digits, at most 256), "remoteRegistrationError" (text),
// "camera" (each line adds one, ParseCameraProfileText), "videoTextureCache" ("ok" or "fail")
// "refuseGLES" (the refused APIs, "2", "3", "2,3" or "none") and "fontFolders" (the system font
// folders separated by ':'; an empty value means none). Keys not given keep the profile's values. An unknown key or a value
// that does not parse is refused with "<sourceName>:<line>: <reason>"; nothing changes then.
bool ParseDeviceProfile(const char* data, size_t size, const std::string& sourceName, HostDeviceProfile& profile,
                        std::string& error);
// A missing file is an error here: a profile is only read when one was asked for.
bool LoadDeviceProfile(const std::string& path, HostDeviceProfile& profile, std::string& error);

// "<w>x<h>" or "<w>x<h>@<scale>": sizes 1 to 65535 points, scale above 0 and at most 16.
bool ParseScreenSizeText(const std::string& text, int& width, int& height, float& scale);

// The platform's numeric string comparison (runs of digits compare as numbers, everything else
// by character, a string that is a prefix of the other is lower): -1, 0 or 1.
int CompareNumericStrings(const char* a, const char* b);

class HostDevice
{
public:
    static HostDevice& Current();

    const HostDeviceProfile& GetProfile() const { return m_Profile; }
    void SetProfile(const HostDeviceProfile& profile);

    // The device's orientation; changes come from the input script (or tests). While orientation
    // notifications are generated, a change posts "UIDeviceOrientationDidChangeNotification".
    int GetOrientation() const { return m_Orientation; }
    void SetOrientation(int orientation);
    void BeginGeneratingDeviceOrientationNotifications() { ++m_OrientationNotificationCount; }
    void EndGeneratingDeviceOrientationNotifications();
    bool IsGeneratingDeviceOrientationNotifications() const { return m_OrientationNotificationCount > 0; }

    // The device answers identifierForVendor from system 6.0 on.
    bool RespondsToIdentifierForVendor() const;
    // A random UUID made once per installation and kept in "<library>/VendorIdentifier" (written
    // through a temporary file and a rename); kept in memory only when there is no library folder.
    // The copy in memory answers for the library folder it was read from or written to: under
    // another folder the identifier is that folder's.
    std::string GetIdentifierForVendor();

private:
    HostDeviceProfile m_Profile;
    int m_Orientation = 1;
    int m_OrientationNotificationCount = 0;
    std::string m_VendorIdentifier;
    std::string m_VendorIdentifierFolder;
};

// A random version-4 UUID, upper-case hex with dashes (36 characters).
std::string MakeRandomUUIDString();
bool IsUUIDString(const std::string& text);
