#pragma once

// Opening URLs, the header map conversion of downloads, and a ready-made page that shows a web
// address above a "Close" button (Close resumes the player). Main thread.

#include "Platform/Network/URLConnection.h"
#include "Platform/UIKit/UIWebView.h"

#include <map>
#include <string>

// Hands the URL to the system (the host records and logs it); the result is ignored.
void OpenURL(const std::string& url);

// The platform dictionary of a header map: one entry per map entry, in key order.
URLHeaderList StringMapToNSDictionary(const std::map<std::string, std::string>& map);

class WebViewController : public UIViewController, public UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    // Shows the page in the key window with the status bar, and loads the address.
    void Load(const std::string& address);
    // Close: removes the page, hides the status bar and resumes the player.
    void Action();

    void WebViewDidFailLoadWithError(UIWebView& webView, const std::string& description) override;

    UIWebView* GetWebView() const { return m_WebView; }
    UIButton* GetCloseButton() const { return m_CloseButton; }

private:
    UIWebView* m_WebView;
    UIButton* m_CloseButton;
};
