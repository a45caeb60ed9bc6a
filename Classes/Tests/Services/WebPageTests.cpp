// Opening URLs and the in-application web page: the recorded URL, the header dictionary, Close
// (status bar, player pause), a reused web view, the error page, and Close through the input script.

#include "Classes/UI/WebViewController.h"
#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/InputScript.h"
#include "Runtime/Player/PlayerLoop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
class WebPageTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_Window.MakeKeyAndVisible();
        SetPlayerPause(1);
    }
    void TearDown() override { SetPlayerPause(0); }
    UIWindow m_Window{CGRect{0, 0, 320, 480}};
    TemporaryFolder m_Folder;
};
}

TEST(OpenURLTest, RecordsTheURL)
{
    size_t before = HostApp::GetOpenedURLs().size();
    OpenURL("https://example.invalid/page?x=1");
    ASSERT_EQ(HostApp::GetOpenedURLs().size(), before + 1);
    EXPECT_EQ(HostApp::GetOpenedURLs().back(), "https://example.invalid/page?x=1");
}

TEST(StringMapToNSDictionaryTest, EmptyAndKeyOrder)
{
    EXPECT_TRUE(StringMapToNSDictionary({}).empty());
    URLHeaderList list = StringMapToNSDictionary({{"b", "2"}, {"a", "1"}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (std::pair<std::string, std::string>("a", "1")));
    EXPECT_EQ(list[1], (std::pair<std::string, std::string>("b", "2")));
}

TEST_F(WebPageTest, CloseHidesTheStatusBarAndResumesThePlayer)
{
    std::string page = m_Folder.Path() + "/page.html";
    std::ofstream(page) << "<html></html>";
    for (bool hiddenBefore : {true, false})
    {
        UIStatusBar::SetHidden(hiddenBefore);
        SetPlayerPause(1);
        WebViewController controller;
        controller.Load("file://" + page);
        EXPECT_FALSE(UIStatusBar::IsHidden());
        EXPECT_EQ(controller.GetWebView()->GetSuperview(), &m_Window);
        EXPECT_EQ(controller.GetCloseButton()->GetSuperview(), &m_Window);
        EXPECT_EQ(controller.GetWebView()->GetLoadedHTML(), ""); // loaded, no error page
        controller.Action();
        EXPECT_TRUE(UIStatusBar::IsHidden());
        EXPECT_EQ(GetPlayerPause(), 0);
        EXPECT_EQ(controller.GetWebView()->GetSuperview(), nullptr);
    }
}

TEST_F(WebPageTest, SecondLoadReusesTheWebViewAndFailuresShowTheErrorPage)
{
    WebViewController controller;
    UIWebView* view = controller.GetWebView();
    controller.Load("file://" + m_Folder.Path() + "/missing.html");
    EXPECT_EQ(view->GetLoadedHTML(), "<html><center><font size=+5 color='red'>An error occurred:<br>"
                                     "The requested URL was not found on this server.</font></center></html>");
    controller.Load("http://127.0.0.1:9/");
    EXPECT_EQ(controller.GetWebView(), view);
    EXPECT_EQ(view->GetLoadCount(), 2);
    EXPECT_NE(view->GetLoadedHTML().find("An error occurred:<br>"), std::string::npos);
}

TEST_F(WebPageTest, InputScriptTapsClose)
{
    RegisterUIWebViewHostEvents();
    std::vector<InputScriptEvent> events;
    std::string error;
    const char script[] = "@1 tap-button \"Close\"\n";
    ASSERT_TRUE(ParseInputScript(script, sizeof(script) - 1, "test", events, error)) << error;
    ASSERT_EQ(events.size(), 1u);
    WebViewController controller;
    controller.Load("file:///");
    GetInputScriptEventHandler("tap-button")(events[0]);
    EXPECT_EQ(GetPlayerPause(), 0);
    EXPECT_EQ(controller.GetCloseButton()->GetSuperview(), nullptr);
}
