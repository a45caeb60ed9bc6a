// The location service and compass driven by input-script lines, and the script's refusal of
// malformed touch, sensor and location lines with file and line.

#include "Classes/Input/InputScriptEvents.h"
#include "Classes/Input/LocationService.h"
#include "Classes/Input/MotionSensors.h"
#include "Platform/Host/InputScript.h"
#include "Platform/UIKit/CoreLocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
int gScriptOrientation = 1;
int ScriptOrientation() { return gScriptOrientation; }

class LocationTest : public ::testing::Test
{
protected:
    LocationTest()
    {
        RegisterInputHostEvents();
        ResetLocationService();
        SetCompensateSensors(true);
        gScriptOrientation = 1;
        SetContentOrientationSource(&ScriptOrientation);
    }
    ~LocationTest() override
    {
        ResetLocationService();
        SetContentOrientationSource(nullptr);
        SetCompensateSensors(true);
    }
    // Parses the lines and delivers every event at once, as the run loop would tick by tick.
    void Run(const std::string& text)
    {
        std::vector<InputScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "test.input", events, error)) << error;
        for (const InputScriptEvent& e : events)
            GetInputScriptEventHandler(e.name)(e);
    }
};

TEST_F(LocationTest, StopBeforeTheFirstLocationKeepsInitializingAndTheFirstLocationRuns)
{
    EXPECT_EQ(GetLocationServiceStatus(), 0);
    StartLocationUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), 1);
    StopLocationUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), 1);
    Run("@1 location 52.5 13.25 34 10 12\n");
    EXPECT_EQ(GetLocationServiceStatus(), 2);
    const LocationInfo info = GetLastLocation();
    EXPECT_FLOAT_EQ(info.latitude, 52.5f);
    EXPECT_FLOAT_EQ(info.longitude, 13.25f);
    EXPECT_FLOAT_EQ(info.altitude, 34.0f);
    EXPECT_FLOAT_EQ(info.horizontalAccuracy, 10.0f);
    EXPECT_FLOAT_EQ(info.verticalAccuracy, 12.0f);
    EXPECT_GT(info.timestamp, 1.0e9);
    StopLocationUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), 0);
}

struct HeadingCase
{
    int orientation;
    bool compensate;
    float magnetic, trueHeading;
    float expectedMagnetic, expectedTrue;
    float expectedX, expectedY;
};

class CompassHeading : public LocationTest, public ::testing::WithParamInterface<HeadingCase>
{
};

TEST_P(CompassHeading, FollowsTheContentOrientation)
{
    const HeadingCase& c = GetParam();
    gScriptOrientation = c.orientation;
    SetCompensateSensors(c.compensate);
    SetCompassEnabled(true);
    EXPECT_FALSE(IsCompassEnabled());
    Run("@1 heading " + std::to_string(c.magnetic) + " " + std::to_string(c.trueHeading) + " 1 2 3\n");
    EXPECT_TRUE(IsCompassEnabled());
    const HeadingInfo& h = GetCompassState();
    EXPECT_FLOAT_EQ(h.magneticHeading, c.expectedMagnetic);
    EXPECT_FLOAT_EQ(h.trueHeading, c.expectedTrue);
    EXPECT_FLOAT_EQ(h.rawX, c.expectedX);
    EXPECT_FLOAT_EQ(h.rawY, c.expectedY);
    EXPECT_FLOAT_EQ(h.rawZ, 3.0f);
    EXPECT_FLOAT_EQ(h.headingAccuracy, 0.0f);
    SetCompassEnabled(false);
    EXPECT_EQ(GetCompassStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Orientations, CompassHeading,
                         ::testing::Values(HeadingCase{3, true, 10, 10, 100, 100, -2, 1},
                                           HeadingCase{2, true, 10, 10, 190, 190, -1, -2},
                                           HeadingCase{4, true, 10, 10, 280, 280, 2, -1},
                                           HeadingCase{3, false, 10, 10, 10, 10, 1, 2},
                                           HeadingCase{1, true, 10, -1, 10, 359, 1, 2}));

TEST_F(LocationTest, AFailureSetsBothStatusesAndKeepsTheRecords)
{
    StartLocationUpdates();
    SetCompassEnabled(true);
    Run("@1 location 1 2 3 4 5\n@1 heading 45 46 0 0 0\n@2 location-fail\n");
    EXPECT_EQ(GetLocationServiceStatus(), 3);
    EXPECT_EQ(GetCompassStatus(), 3);
    EXPECT_FALSE(IsCompassEnabled());
    EXPECT_FLOAT_EQ(GetLastLocation().latitude, 1.0f);
    EXPECT_FLOAT_EQ(GetCompassState().magneticHeading, 45.0f);
    // From a failure a new start initialises again.
    StartLocationUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), 1);
}

TEST_F(LocationTest, WithoutHeadingSupportTheCompassDoesNotStart)
{
    CLLocationManager::SetHostSwitches(true, false);
    SetCompassEnabled(true);
    EXPECT_EQ(GetCompassStatus(), 0);
    CLLocationManager::SetHostSwitches(true, true);
}

struct MalformedLine
{
    const char* line;
};

class MalformedInputLines : public ::testing::TestWithParam<MalformedLine>
{
};

TEST_P(MalformedInputLines, AreRefusedWithFileAndLine)
{
    RegisterInputHostEvents();
    const std::string text = std::string("# header\n@0 accel 0 0 1\n") + GetParam().line + "\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    // The parser reads exactly the given bytes: a copy without a terminator shows over-reads.
    std::vector<char> bytes(text.begin(), text.end());
    EXPECT_FALSE(ParseInputScript(bytes.data(), bytes.size(), "game.input", events, error));
    EXPECT_EQ(error.rfind("game.input:3", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedInputLines,
    ::testing::Values(MalformedLine{"@1 touch began 1 10"}, MalformedLine{"@1 touch began 1 10 x"},
                      MalformedLine{"@1 touch hover 1 10 10"}, MalformedLine{"@1 touch began -1 10 10"},
                      MalformedLine{"@1 touch began 1 10 10 tap"}, MalformedLine{"@1 touch began 1 10 10 tip 2"},
                      MalformedLine{"@1 touch began 1 nan 10"}, MalformedLine{"@1 touch reuse 1"},
                      MalformedLine{"@1 touch-drop"}, MalformedLine{"@1 touch-drop 1 2"},
                      MalformedLine{"@1 accel 1 2"}, MalformedLine{"@1 accel 1 2 3 4 5"},
                      MalformedLine{"@1 accel 1 2 3e999"}, MalformedLine{"@1 location 1 2 3 4"},
                      MalformedLine{"@1 heading 1 2 3 4 z"}, MalformedLine{"@1 location-fail now"},
                      MalformedLine{"@1 text"}, MalformedLine{"@1 text abc"}, MalformedLine{"@1 text \"abc"},
                      MalformedLine{"@1 text \"a\"b\""}, MalformedLine{"@1 text \"a\\q\""},
                      MalformedLine{"@1 text \"a\" \"b\""}, MalformedLine{"@1 text \"\xff\""},
                      MalformedLine{"@1 text \"ab\\\""}, MalformedLine{"@1 return now"},
                      MalformedLine{"@1 keyboard-done 1"}, MalformedLine{"@1 keyboard-cancel x"},
                      MalformedLine{"@1 keyboard-offscreen 0"}, MalformedLine{"@1 key a"},
                      MalformedLine{"@1 key a pressed"}, MalformedLine{"@1 key \"left shift down"},
                      MalformedLine{"@1 key \"\" down"}, MalformedLine{"@1 key a down up"}));

TEST(InputScriptLines, WellFormedTouchSensorAndLocationLinesParse)
{
    RegisterInputHostEvents();
    const std::string text = "@1 touch began 1 10 20 tap 2\n@1 touch moved 1 11.5 20\n@2 touch ended 1 12 20\n"
                             "@2 touch reuse 1 5\n@3 touch-drop 5\n@3 accel 0.1 -0.2 0.9 12.5\n@3 accel 0 0 1\n"
                             "@4 location 1 2 3 4 5\n@4 heading 10 11 1 2 3\n@5 location-fail\n"
                             "@6 text \"two  words \\\"quoted\\\" \\\\\"\n@6 return\n@6 keyboard-done\n@6 keyboard-cancel\n"
                             "@6 keyboard-offscreen\n@7 key a down\n@7 key \"left shift\" up\n";
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "ok.input", events, error)) << error;
    ASSERT_EQ(events.size(), 17u);
    // A quoted word keeps its blanks and escapes for the event to read.
    EXPECT_EQ(events[10].arguments.size(), 1u);
    EXPECT_EQ(events[10].arguments[0], "\"two  words \\\"quoted\\\" \\\\\"");
    EXPECT_EQ(events[16].arguments[0], "\"left shift\"");
}
}

#include "Classes/Input/TouchSlots.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/Player/PlayerLoopHooks.h"

namespace
{
TEST(InputHookRows, HoldTheInputFunctionsAfterRegistration)
{
    RegisterPlatformPlayerHooks();
    const PlayerLoopHooks& player = GetPlayerLoopHooks();
    EXPECT_EQ(player.ClearTouchSlots, &ClearTouchSlots);
    EXPECT_EQ(player.ResetPlatformInput, &ResetPlatformInput);
    const PlatformEngineHooks& platform = GetPlatformEngineHooks();
    EXPECT_EQ(platform.UpdateTouchSlots, &UpdateTouchSlots);
    EXPECT_EQ(platform.ProcessTouchEvent, &ProcessTouches);
    EXPECT_EQ(platform.StartMotionSensors, &StartMotionSensors);
    EXPECT_EQ(platform.StopMotionSensors, &StopMotionSensors);
    EXPECT_EQ(platform.ResetTouchSlots, &ResetTouchSlots);
    EXPECT_EQ(player.HideOnScreenKeyboard, &HideOnScreenKeyboard);
    EXPECT_EQ(platform.KeyboardInitialize, &KeyboardDelegate::Initialize);
    EXPECT_EQ(platform.KeyboardStartReorientation, &KeyboardDelegate::StartReorientation);
    EXPECT_EQ(platform.KeyboardFinishReorientation, &KeyboardDelegate::FinishReorientation);
    EXPECT_NE(platform.UpdateMotionSensors, nullptr);
    for (const char* name : {"touch", "touch-drop", "accel", "location", "heading", "location-fail", "key", "text", "return",
                             "keyboard-done", "keyboard-cancel", "keyboard-offscreen"})
        EXPECT_TRUE(IsInputScriptEventRegistered(name)) << name;
}
}
