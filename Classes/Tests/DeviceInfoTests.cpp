#include "Platform/Host/Tests/HostTestSupport.h"

#include "Runtime/HostServices/DeviceInfo.h"
#include "Platform/Host/HostDevice.h"

#include <algorithm>
#include <dirent.h>
#include <sys/utsname.h>

namespace
{
struct GenerationCase
{
    const char* model;
    int generation;
};

class DeviceGenerationTable : public ::testing::TestWithParam<GenerationCase>
{
};

TEST_P(DeviceGenerationTable, FromTheModelString)
{
    EXPECT_EQ(GetParam().generation, DeviceGenerationForModel(GetParam().model));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGenerationTable,
    ::testing::Values(GenerationCase{"iPhone2,1", 3}, GenerationCase{"iPhone3,3", 8}, GenerationCase{"iPhone4,1", 11},
                      GenerationCase{"iPhone6,2", 18}, GenerationCase{"iPod1,1", 4}, GenerationCase{"iPod2,1", 5},
                      GenerationCase{"iPod3,1", 6}, GenerationCase{"iPod4,1", 9}, GenerationCase{"iPod5,1", 14},
                      GenerationCase{"iPad1,1", 7}, GenerationCase{"iPhone5,2", 13}, GenerationCase{"iPhone5,3", 17},
                      GenerationCase{"iPad2,4", 10}, GenerationCase{"iPad2,5", 15}, GenerationCase{"iPad3,3", 12},
                      GenerationCase{"iPad3,4", 16}, GenerationCase{"iPad4,3", 19}, GenerationCase{"iPad4,4", 20},
                      GenerationCase{"iPhone1,2", 10001}, GenerationCase{"iPhone2,2", 10001}, GenerationCase{"iPad1,2", 10002},
                      GenerationCase{"iPod4,2", 10003}, GenerationCase{"AppleTV2,1", 0}, GenerationCase{"", 0},
                      GenerationCase{nullptr, 0}));

class DeviceInfoTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        const char* state = getenv("XDG_STATE_HOME");
        m_HadState = state != nullptr;
        m_SavedState = state ? state : "";
        setenv("XDG_STATE_HOME", Folder().c_str(), 1);
        ResetDeviceInfoCaches();
    }
    void TearDown() override
    {
        if (m_HadState)
            setenv("XDG_STATE_HOME", m_SavedState.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
        HostDevice::Current().SetProfile(HostDeviceProfile());
        ResetDeviceInfoCaches();
        TemporaryFolderTest::TearDown();
    }
    void UseProfile(const char* model, const char* version, float scale = 2.0f)
    {
        HostDeviceProfile p;
        p.model = model;
        p.systemVersion = version;
        p.screenScale = scale;
        HostDevice::Current().SetProfile(p);
        ResetDeviceInfoCaches();
    }
    bool m_HadState = false;
    std::string m_SavedState;
};

struct ModelAnswersCase
{
    const char* model;
    float scale;
    int generation;
    float dpi;
    bool iPhone;
};

class DeviceModelAnswers : public DeviceInfoTest, public ::testing::WithParamInterface<ModelAnswersCase>
{
};

TEST_P(DeviceModelAnswers, GenerationDensityAndKindEveryTime)
{
    const ModelAnswersCase& c = GetParam();
    UseProfile(c.model, "7.1", c.scale);
    for (int call = 0; call < 2; ++call)
    {
        EXPECT_STREQ(c.model, GetDeviceModel());
        EXPECT_EQ(c.generation, GetDeviceGeneration());
        EXPECT_FLOAT_EQ(c.dpi, GetDeviceDPI());
        EXPECT_EQ(c.iPhone, IsIPhone());
        EXPECT_EQ(c.iPhone, SupportsVibration());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceModelAnswers,
                         ::testing::Values(ModelAnswersCase{"iPad2,5", 2.0f, 15, 326.0f, false},
                                           ModelAnswersCase{"iPad2,4", 1.0f, 10, 130.0f, false},
                                           ModelAnswersCase{"iPad2,4", 2.0f, 10, 260.0f, false},
                                           ModelAnswersCase{"iPhone5,3", 2.0f, 17, 320.0f, true},
                                           ModelAnswersCase{"iPhone5,2", 2.0f, 13, 320.0f, true},
                                           ModelAnswersCase{"iPhone1,2", 1.0f, 10001, 160.0f, true},
                                           ModelAnswersCase{"AppleTV2,1", 1.0f, 0, 160.0f, false}));

struct PresetCase
{
    int setting;
    int generation;
    int screenWidth, screenHeight;
    int width, height;
};

class ResolutionPresets : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(ResolutionPresets, FromSettingGenerationAndScreen)
{
    const PresetCase& c = GetParam();
    int w = -1, h = -1;
    GetTargetResolution(c.setting, c.generation, c.screenWidth, c.screenHeight, w, h);
    EXPECT_EQ(c.width, w);
    EXPECT_EQ(c.height, h);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolutionPresets,
                         ::testing::Values(PresetCase{3, 7, 768, 1024, 384, 512}, PresetCase{3, 8, 640, 960, 384, 576},
                                           PresetCase{3, 11, 640, 960, 480, 720}, PresetCase{4, 8, 640, 960, 512, 768},
                                           PresetCase{4, 7, 768, 1024, 576, 768}, PresetCase{4, 11, 641, 961, 641, 961},
                                           PresetCase{5, 11, 1, 1, 320, 480}, PresetCase{6, 11, 1, 1, 640, 960},
                                           PresetCase{7, 11, 1, 1, 768, 1024}, PresetCase{0, 11, 640, 1136, 640, 1136},
                                           PresetCase{8, 7, 768, 1024, 768, 1024}, PresetCase{3, 11, 333, 555, 249, 416}));

TEST_F(DeviceInfoTest, NamesComeFromTheProfile)
{
    UseProfile("iPhone4,1", "6.1");
    EXPECT_STREQ("iPhone OS 6.1", GetOperatingSystemName());
    EXPECT_STREQ("iPhone OS", GetSystemName());
    EXPECT_STREQ("6.1", GetSystemVersion());
    EXPECT_STREQ("Vorel Host", GetDeviceName());
    struct utsname info;
    ASSERT_EQ(0, uname(&info));
    EXPECT_STREQ(info.machine, GetProcessorType());
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST_F(DeviceInfoTest, FromSystemSevenTheUniqueIdentifierIsTheVendorIdentifierKeptInTheLibraryFolder)
{
    UseProfile("iPhone6,1", "7.0");
    const char* vendor = GetVendorIdentifier();
    ASSERT_NE(nullptr, vendor);
    EXPECT_TRUE(IsUUIDString(vendor));
    EXPECT_EQ('4', vendor[14]); // a random (version 4) UUID
    EXPECT_STREQ(vendor, GetDeviceUniqueIdentifier());
    EXPECT_EQ(std::string(vendor) + "\n", ReadTestFile(Path("vorel/VendorIdentifier")));
}

// The identifier belongs to the library folder it is kept in: under another state folder the
// device answers that folder's (made and kept there), and back under the first, the first again.
TEST_F(DeviceInfoTest, EachLibraryFolderKeepsItsOwnVendorIdentifier)
{
    UseProfile("iPhone6,1", "7.0");
    ASSERT_NE(nullptr, GetVendorIdentifier());
    const std::string first = GetVendorIdentifier();
    const std::string other = Path("other");
    setenv("XDG_STATE_HOME", other.c_str(), 1);
    ResetDeviceInfoCaches();
    ASSERT_NE(nullptr, GetVendorIdentifier());
    const std::string second = GetVendorIdentifier();
    EXPECT_NE(first, second);
    EXPECT_EQ(second + "\n", ReadTestFile(other + "/vorel/VendorIdentifier"));
    setenv("XDG_STATE_HOME", Folder().c_str(), 1);
    ResetDeviceInfoCaches();
    EXPECT_STREQ(first.c_str(), GetVendorIdentifier());
}

TEST_F(DeviceInfoTest, BelowSystemSevenTheUniqueIdentifierIsTheDigestOfTheFirstHardwareAddress)
{
    UseProfile("iPhone4,1", "6.1");
    // The first interface in name order, other than loopback, with a 6-byte address.
    std::vector<std::string> names;
    if (DIR* dir = opendir("/sys/class/net"))
    {
        while (struct dirent* e = readdir(dir))
        {
            if (e->d_name[0] != '.' && std::string(e->d_name) != "lo")
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
    {
        const std::string length = ReadTestFile("/sys/class/net/" + name + "/addr_len");
        const std::string flags = ReadTestFile("/sys/class/net/" + name + "/flags");
        if (length == "6\n" && (strtol(flags.c_str(), nullptr, 16) & 0x8) == 0)
        {
            text = ReadTestFile("/sys/class/net/" + name + "/address");
            text = text.substr(0, 17);
            std::transform(text.begin(), text.end(), text.begin(), ::toupper);
            break;
        }
    }
    const char* identifier = GetDeviceUniqueIdentifier();
    ASSERT_NE(nullptr, identifier);
    if (text.empty())
    {
        EXPECT_STREQ(GetVendorIdentifier(), identifier);
        return;
    }
    const std::string md5sum = CommandOutput("printf '%s' '" + text + "' | md5sum");
    EXPECT_EQ(md5sum.substr(0, 32), identifier) << text;
}

TEST(DeviceHardwareAddress, IdentifierIsTheDigestOfTheUpperCaseText)
{
    const unsigned char address[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    // printf '0A:1B:2C:3D:4E:5F' | md5sum
    EXPECT_EQ(CommandOutput("printf '0A:1B:2C:3D:4E:5F' | md5sum").substr(0, 32), UniqueIdentifierFromHardwareAddress(address));
}

TEST_F(DeviceInfoTest, AdvertisingAnswersKeepTheLastValueFoundWhenTheFrameworkGoes)
{
    HostDeviceProfile p;
    EXPECT_EQ(nullptr, GetAdvertisingIdentifier());
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
    p.hasAdvertisingFramework = true;
    p.advertisingIdentifier = "12345678-1234-4234-8234-123456789ABC";
    p.advertisingTrackingEnabled = true;
    HostDevice::Current().SetProfile(p);
    EXPECT_STREQ("12345678-1234-4234-8234-123456789ABC", GetAdvertisingIdentifier());
    EXPECT_TRUE(IsAdvertisingTrackingEnabled());
    p.hasAdvertisingFramework = false;
    p.advertisingIdentifier = "00000000-0000-4000-8000-000000000000";
    p.advertisingTrackingEnabled = false;
    HostDevice::Current().SetProfile(p);
    EXPECT_STREQ("12345678-1234-4234-8234-123456789ABC", GetAdvertisingIdentifier());
    EXPECT_TRUE(IsAdvertisingTrackingEnabled());
}

TEST(PhysicalMemory, AgreesWithMemTotalWithinOneMegabyte)
{
    const std::string meminfo = ReadTestFile("/proc/meminfo");
    const size_t at = meminfo.find("MemTotal:");
    ASSERT_NE(std::string::npos, at);
    const long long kilobytes = atoll(meminfo.c_str() + at + 9);
    EXPECT_NEAR(static_cast<double>(kilobytes) / 1024.0, GetPhysicalMemoryMB(), 1.0);
}

TEST(PhysicalMemory, PageArithmeticIsSixtyFourBits)
{
    EXPECT_EQ(8192, PhysicalMemoryMBFromPages(2097152, 4096)); // 8 GB: beyond 32 bits of bytes
    EXPECT_EQ(4096, PhysicalMemoryMBFromPages(1048576, 4096));
    EXPECT_EQ(0, PhysicalMemoryMBFromPages(255, 4096));
    EXPECT_EQ(0, PhysicalMemoryMBFromPages(-1, 4096));
}
}
