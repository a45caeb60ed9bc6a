#include "Platform/UIKit/UIWebView.h"

#include "Platform/Host/InputScript.h"

#include <cstdio>
#include <sys/stat.h>

void UIWebView::LoadRequest(const std::string& url)
{
    m_URL = url;
    m_HTML.clear();
    ++m_LoadCount;
    if (m_Delegate)
        m_Delegate->WebViewDidStartLoad(*this);
    const std::string prefix = "file://";
    struct stat st;
    bool exists = url.compare(0, prefix.size(), prefix) == 0 && stat(url.c_str() + prefix.size(), &st) == 0;
    if (!m_Delegate)
        return;
    if (exists)
        m_Delegate->WebViewDidFinishLoad(*this);
    else if (url.compare(0, prefix.size(), prefix) == 0)
        m_Delegate->WebViewDidFailLoadWithError(*this, "The requested URL was not found on this server.");
    else
        m_Delegate->WebViewDidFailLoadWithError(*this, "The Internet connection appears to be offline.");
}

void UIWebView::LoadHTMLString(const std::string& html)
{
    m_HTML = html;
    m_URL.clear();
}

UIButton* UIButton::ButtonWithType(int type) { return new UIButton(type); }

UIButton::~UIButton() {}

void UIButton::AddTarget(void* target, Action action, int controlEvents)
{
    if (controlEvents & kControlEventTouchUpInside)
    {
        m_Target = target;
        m_Action = action;
    }
}

void UIButton::Tap()
{
    if (m_Action)
        m_Action(m_Target, *this);
}

namespace
{
UIButton* FindButton(UIView* view, const std::string& title)
{
    if (!view || view->IsHidden())
        return nullptr;
    if (UIButton* button = dynamic_cast<UIButton*>(view))
    {
        if (button->GetTitle() == title)
            return button;
    }
    for (UIView* child : view->GetSubviews())
    {
        if (UIButton* found = FindButton(child, title))
            return found;
    }
    return nullptr;
}

bool TapButtonArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.empty())
    {
        reason = "tap-button needs a button title";
        return false;
    }
    return true;
}

void HandleTapButton(const InputScriptEvent& event)
{
    std::string title;
    for (size_t i = 0; i < event.arguments.size(); ++i)
        title += (i ? " " : "") + event.arguments[i];
    if (title.size() >= 2 && title.front() == '"' && title.back() == '"')
        title = title.substr(1, title.size() - 2);
    if (UIButton* button = UIButton::FindInKeyWindow(title))
        button->Tap();
    else
        std::fprintf(stderr, "tap-button: no button \"%s\" on screen\n", title.c_str());
}
}

UIButton* UIButton::FindInKeyWindow(const std::string& title) { return FindButton(UIWindow::GetKeyWindow(), title); }

void RegisterUIWebViewHostEvents() { RegisterInputScriptEvent("tap-button", &TapButtonArguments, &HandleTapButton); }
