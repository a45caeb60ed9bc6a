#include "Classes/UI/WebViewController.h"

#include "Platform/Host/HostApplication.h"
#include "Runtime/Player/PlayerLoop.h"

#include <cstdio>

void OpenURL(const std::string& url) { HostApp::OpenURL(url); }

URLHeaderList StringMapToNSDictionary(const std::map<std::string, std::string>& map)
{
    URLHeaderList dictionary;
    dictionary.reserve(map.size());
    for (const auto& entry : map)
        dictionary.emplace_back(entry.first, entry.second);
    return dictionary;
}

namespace
{
void CloseAction(void* target, UIButton&) { static_cast<WebViewController*>(target)->Action(); }
}

WebViewController::WebViewController()
{
    m_WebView = new UIWebView(CGRect{0, 16, 320, 432});
    m_WebView->SetBackgroundColorWhite(true);
    m_WebView->SetScalesPageToFit(true);
    m_WebView->SetDelegate(this);
    m_CloseButton = UIButton::ButtonWithType(UIButton::kTypeRoundedRect);
    m_CloseButton->SetFrame(CGRect{0, 448, 320, 32});
    m_CloseButton->SetTitle("Close");
    m_CloseButton->SetClearBackground(true);
    m_CloseButton->AddTarget(this, &CloseAction, UIButton::kControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    delete m_WebView;
    delete m_CloseButton;
}

void WebViewController::Load(const std::string& address)
{
    if (UIWindow* window = UIWindow::GetKeyWindow())
    {
        window->AddSubview(m_WebView);
        window->AddSubview(m_CloseButton);
    }
    UIStatusBar::SetHidden(false);
    m_WebView->LoadRequest(address);
}

void WebViewController::Action()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    UIStatusBar::SetHidden(true);
    SetPlayerPause(0);
}

void WebViewController::WebViewDidFailLoadWithError(UIWebView& webView, const std::string& description)
{
    webView.LoadHTMLString("<html><center><font size=+5 color='red'>An error occurred:<br>" + description +
                           "</font></center></html>");
}
