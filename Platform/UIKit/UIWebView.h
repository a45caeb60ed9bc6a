#pragma once

// A web view and a button for in-application pages. The web view loads file:// addresses that
// exist (did-finish) and fails every other address with an error text (did-fail); it renders
// nothing. The button's action runs when the input script's "tap-button <title>" taps a visible
// button with that title in the key window. Main thread.

#include "Platform/UIKit/UIKit.h"

#include <string>

class UIWebView;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() {}
    virtual void WebViewDidStartLoad(UIWebView& webView) {}
    virtual void WebViewDidFinishLoad(UIWebView& webView) {}
    virtual void WebViewDidFailLoadWithError(UIWebView& webView, const std::string& description) {}
};

class UIWebView : public UIView
{
public:
    explicit UIWebView(const CGRect& frame) : UIView(frame) {}
    void SetDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    UIWebViewDelegate* GetDelegate() const { return m_Delegate; }
    void SetBackgroundColorWhite(bool white) { m_White = white; }
    bool IsBackgroundWhite() const { return m_White; }
    void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }
    bool GetScalesPageToFit() const { return m_ScalesPageToFit; }

    // loadRequest: of a URL.
    void LoadRequest(const std::string& url);
    // loadHTMLString:baseURL: with no base URL.
    void LoadHTMLString(const std::string& html);

    const std::string& GetLoadedURL() const { return m_URL; }
    const std::string& GetLoadedHTML() const { return m_HTML; }
    int GetLoadCount() const { return m_LoadCount; }

private:
    UIWebViewDelegate* m_Delegate = nullptr;
    bool m_White = false;
    bool m_ScalesPageToFit = false;
    std::string m_URL, m_HTML;
    int m_LoadCount = 0;
};

class UIButton : public UIView
{
public:
    enum
    {
        kTypeRoundedRect = 1,
        kControlEventTouchUpInside = 64
    };
    typedef void (*Action)(void* target, UIButton& sender);

    static UIButton* ButtonWithType(int type);
    ~UIButton() override;
    int GetType() const { return m_Type; }
    void SetTitle(const std::string& title) { m_Title = title; }
    const std::string& GetTitle() const { return m_Title; }
    void SetClearBackground(bool clear) { m_Clear = clear; }
    void AddTarget(void* target, Action action, int controlEvents);
    // Sends the touch-up-inside action.
    void Tap();

    // The first visible button with that title under the key window, or null.
    static UIButton* FindInKeyWindow(const std::string& title);

private:
    explicit UIButton(int type) : UIView(CGRect{}), m_Type(type) {}
    int m_Type;
    std::string m_Title;
    bool m_Clear = false;
    void* m_Target = nullptr;
    Action m_Action = nullptr;
};

// Registers "tap-button <title>" with the input script.
void RegisterUIWebViewHostEvents();
