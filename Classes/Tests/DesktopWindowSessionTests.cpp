// The desktop window's events as input-script events: the mouse's fingers, the keys and typed
// text, resizes, the close; every event made is a line the script reads back the same.

#include "Classes/Input/InputScriptEvents.h"
#include "Classes/UI/DesktopWindowSession.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/UIKit/UIKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
DesktopWindowEvent Button(DesktopWindowEvent::Kind kind, int button, int x, int y, unsigned modifiers = 0)
{
    DesktopWindowEvent e;
    e.kind = kind;
    e.button = button;
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    return e;
}

DesktopWindowEvent Down(int x, int y, int button = 1, unsigned modifiers = 0)
{
    return Button(DesktopWindowEvent::kButtonDown, button, x, y, modifiers);
}
DesktopWindowEvent Up(int x, int y, int button = 1)
{
    return Button(DesktopWindowEvent::kButtonUp, button, x, y);
}
DesktopWindowEvent Move(int x, int y)
{
    return Button(DesktopWindowEvent::kPointerMove, 0, x, y);
}

DesktopWindowEvent Key(DesktopWindowEvent::Kind kind, const std::string& name, const std::string& text = "", bool repeat = false)
{
    DesktopWindowEvent e;
    e.kind = kind;
    e.key = name;
    e.text = text;
    e.repeat = repeat;
    return e;
}

DesktopWindowEvent Resize(int w, int h)
{
    DesktopWindowEvent e;
    e.kind = DesktopWindowEvent::kResize;
    e.width = w;
    e.height = h;
    return e;
}

DesktopWindowEvent Of(DesktopWindowEvent::Kind kind)
{
    DesktopWindowEvent e;
    e.kind = kind;
    return e;
}

struct TranslationCase
{
    const char* name;
    float scale;
    bool keyboardUp;
    std::vector<DesktopWindowEvent> events;
    std::vector<std::string> lines; // "@0 <event> <arguments>"
    int startOrientation = 1;
};

class WindowTranslation : public ::testing::TestWithParam<TranslationCase>
{
protected:
    static void SetUpTestSuite()
    {
        RegisterHostInputScriptEvents();
        RegisterInputHostEvents();
        RegisterUIKitHostEvents();
    }
};

TEST_P(WindowTranslation, GivesTheScriptLinesAPersonsInputStandsFor)
{
    const TranslationCase& c = GetParam();
    WindowInputTranslator translator;
    translator.SetScale(c.scale);
    translator.SetViewSize(854.0f, 480.0f);
    translator.SetOrientation(c.startOrientation);
    std::vector<InputScriptEvent> out;
    for (const DesktopWindowEvent& e : c.events)
        translator.Translate(e, c.keyboardUp, out);
    std::vector<std::string> lines;
    for (const InputScriptEvent& e : out)
        lines.push_back(HostApp::FormatInputScriptLine(0, e));
    EXPECT_EQ(c.lines, lines);
    EXPECT_FALSE(translator.IsTouching());

    // Each line is one the input script accepts and reads back as the same event.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    std::vector<InputScriptEvent> parsed;
    std::string error;
    ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "window", parsed, error)) << error;
    ASSERT_EQ(out.size(), parsed.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ(out[i].name, parsed[i].name);
        EXPECT_EQ(out[i].arguments, parsed[i].arguments);
    }
}

using K = DesktopWindowEvent;
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTranslation,
    ::testing::Values(
        TranslationCase{"LeftButtonIsFingerZero", 1.0f, false, {Move(5, 5), Down(100, 50), Move(110, 60), Up(120, 70), Move(3, 3)},
                        {"@0 touch began 0 100 50", "@0 touch moved 0 110 60", "@0 touch ended 0 120 70"}},
        TranslationCase{"PointsAreThePixelsOverTheScale", 2.0f, false, {Down(201, 100), Up(201, 101)},
                        {"@0 touch began 0 100.5 50", "@0 touch ended 0 100.5 50.5"}},
        TranslationCase{"RightButtonDragsTwoFingersSideBySide", 1.0f, false, {Down(100, 50, 3), Move(100, 80), Up(100, 90, 3)},
                        {"@0 touch began 0 100 50", "@0 touch began 1 140 50", "@0 touch moved 0 100 80",
                         "@0 touch moved 1 140 80", "@0 touch ended 0 100 90", "@0 touch ended 1 140 90"}},
        TranslationCase{"ControlWithTheLeftButtonPinchesAboutTheCentre", 1.0f, false,
                        {Down(400, 200, 1, K::kModifierControl), Move(380, 190), Up(380, 190)},
                        {"@0 touch began 0 400 200", "@0 touch began 1 454 280", "@0 touch moved 0 380 190",
                         "@0 touch moved 1 474 290", "@0 touch ended 0 380 190", "@0 touch ended 1 474 290"}},
        TranslationCase{"AnotherButtonDuringAGestureIsIgnored", 1.0f, false,
                        {Down(10, 10), Down(20, 20, 3), Up(20, 20, 3), Up(30, 30), Up(40, 40), Down(50, 50, 2)},
                        {"@0 touch began 0 10 10", "@0 touch ended 0 30 30"}},
        TranslationCase{"KeysGoDownAndUpByTheirNamesOnce", 1.0f, false,
                        {Key(K::kKeyDown, "a", "a"), Key(K::kKeyDown, "a", "a", true), Key(K::kKeyUp, "a"),
                         Key(K::kKeyDown, "left shift"), Key(K::kKeyUp, "left shift"), Key(K::kKeyDown, "up"),
                         Key(K::kKeyUp, "up"), Key(K::kKeyUp, "space"), Key(K::kKeyDown, "", "é")},
                        {"@0 key a down", "@0 key a up", "@0 key \"left shift\" down", "@0 key \"left shift\" up",
                         "@0 key up down", "@0 key up up"}},
        TranslationCase{"TypingGoesToTheKeyboardWhileItIsUp", 1.0f, true,
                        {Key(K::kKeyDown, "h", "h"), Key(K::kKeyUp, "h"), Key(K::kKeyDown, "", "\"\\é"),
                         Key(K::kKeyDown, "return"), Key(K::kKeyUp, "return"), Key(K::kKeyDown, "escape")},
                        {"@0 text \"h\"", "@0 text \"\\\"\\\\é\"", "@0 return"}},
        TranslationCase{"AResizeOffersTheOrientationOfItsAspectThenTheScreen", 1.0f, false,
                        {Resize(480, 854), Resize(900, 500), Resize(1000, 600)},
                        {"@0 orientation 1", "@0 screen main 480x854@1", "@0 orientation 3", "@0 screen main 900x500@1",
                         "@0 screen main 1000x600@1"},
                        3},
        TranslationCase{"AResizeAtScaleTwoIsInPoints", 2.0f, false, {Resize(1001, 600), Resize(1, 1)},
                        {"@0 orientation 3", "@0 screen main 500x300@2"}},
        TranslationCase{"TheCloseButtonAndALostServerTerminate", 1.0f, false, {Of(K::kClose), Of(K::kLost)},
                        {"@0 terminate", "@0 terminate"}}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

// A touch's number reads back as the same float; text quotes escape what the script escapes.
TEST(WindowTranslationText, NumbersAndTextRoundTripThroughTheScriptsWords)
{
    for (float v : {0.0f, 427.0f, 100.5f, 1.0f / 3.0f, 853.333313f, -12.25f, 1e-3f})
    {
        const std::string text = FormatScriptNumber(v);
        EXPECT_EQ(v, std::strtof(text.c_str(), nullptr)) << text;
    }
    EXPECT_EQ("427", FormatScriptNumber(427.0f));
    EXPECT_EQ("\"a \\\"b\\\" \\\\ c\"", QuoteScriptText("a \"b\" \\ c"));
}

// The main screen's resize, as the "screen main" line carries it: the new bounds and modes, one
// notification; a size that is not positive changes nothing.
TEST(MainScreenResize, TakesTheNewSizeAndPostsTheModeChange)
{
    UIScreen::Reset();
    int posted = 0;
    const NotificationCenter::ObserverToken token = NotificationCenter::Default().AddObserver(
        "UIScreenModeDidChangeNotification", [&](const HostNotification& n) {
            EXPECT_EQ(UIScreen::MainScreen(), n.GetObject());
            ++posted;
        });
    ASSERT_TRUE(UIScreen::ResizeMainScreen(480.0f, 854.0f, 2.0f));
    EXPECT_EQ(480.0f, UIScreen::MainScreen()->GetBounds().width);
    EXPECT_EQ(854.0f, UIScreen::MainScreen()->GetBounds().height);
    EXPECT_EQ(2.0f, UIScreen::MainScreen()->GetScale());
    EXPECT_EQ(960.0f, UIScreen::MainScreen()->GetPreferredMode().width);
    EXPECT_FALSE(UIScreen::ResizeMainScreen(0.0f, 854.0f, 2.0f));
    EXPECT_FALSE(UIScreen::ResizeMainScreen(480.0f, 854.0f, -1.0f));
    EXPECT_EQ(480.0f, UIScreen::MainScreen()->GetBounds().width);
    EXPECT_EQ(1, posted);
    NotificationCenter::Default().RemoveObserver(token);
    UIScreen::Reset();
}
} // namespace
