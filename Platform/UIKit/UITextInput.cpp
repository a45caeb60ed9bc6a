#include "Platform/UIKit/UITextInput.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/UIKit/UITouch.h"

#include <algorithm>
#include <cstring>

const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
UITextInputView* gFirstResponder = nullptr;
// Counts first-responder changes, so that a keyboard show queued for an earlier responder is dropped.
unsigned gResponderGeneration = 0;

// A point of the view's bounds space into its superview's bounds space.
CGPoint ViewPointToSuperview(const CGPoint& p, const UIView* view)
{
    const CGAffineTransform& t = view->GetTransform();
    const CGRect b = view->GetBounds();
    const float dx = p.x - b.x - b.width * 0.5f, dy = p.y - b.y - b.height * 0.5f;
    CGPoint out;
    out.x = t.a * dx + t.c * dy + t.tx + view->GetCenterX();
    out.y = t.b * dx + t.d * dy + t.ty + view->GetCenterY();
    return out;
}

CGPoint ViewPointToWindow(CGPoint p, const UIView* view)
{
    for (const UIView* v = view; v && v->GetSuperview(); v = v->GetSuperview())
        p = ViewPointToSuperview(p, v);
    return p;
}

void PostKeyboardNotification(const char* name, const CGRect& endFrame)
{
    PlatformValue info = PlatformValue::MakeDictionary();
    info.Set(UIKeyboardFrameEndUserInfoKey, PlatformValueFromRect(endFrame));
    NotificationCenter::Default().Post(name, nullptr, info);
}

bool UnquoteScriptText(const std::string& word, std::string* out, std::string& reason)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
    {
        reason = "expected \"text \\\"<characters>\\\"\"";
        return false;
    }
    std::string text;
    for (size_t i = 1; i + 1 < word.size(); ++i)
    {
        char c = word[i];
        if (c == '"')
        {
            reason = "an unescaped quote inside the text";
            return false;
        }
        if (c == '\\')
        {
            if (i + 2 >= word.size() || (word[i + 1] != '"' && word[i + 1] != '\\'))
            {
                reason = "only \\\" and \\\\ are escapes";
                return false;
            }
            c = word[++i];
        }
        text += c;
    }
    if (!IsValidUTF8(text.data(), text.size()))
    {
        reason = "the text is not UTF-8";
        return false;
    }
    if (out)
        out->swap(text);
    return true;
}

bool CheckTextArguments(const std::vector<std::string>& a, std::string& reason)
{
    if (a.size() != 1)
    {
        reason = "expected \"text \\\"<characters>\\\"\"";
        return false;
    }
    return UnquoteScriptText(a[0], nullptr, reason);
}

bool CheckNoKeyboardArguments(const std::vector<std::string>& a, std::string& reason)
{
    if (a.empty())
        return true;
    reason = "expected no arguments";
    return false;
}

void HandleText(const InputScriptEvent& e)
{
    std::string text, reason;
    if (UnquoteScriptText(e.arguments[0], &text, reason))
        UIKeyboard::Type(text);
}
void HandleReturn(const InputScriptEvent&) { UIKeyboard::PressReturn(); }
void HandleKeyboardDone(const InputScriptEvent&) { UIKeyboard::PressToolbarItem(0); }
void HandleKeyboardCancel(const InputScriptEvent&) { UIKeyboard::PressToolbarItem(1); }
void HandleKeyboardOffscreen(const InputScriptEvent&) { UIKeyboard::MoveOffScreen(); }

bool IsShown(const UIView* view)
{
    for (const UIView* v = view; v; v = v->GetSuperview())
        if (v->IsHidden())
            return false;
    return true;
}

UIToolbar* FindShownToolbar(UIView* view)
{
    if (!view || view->IsHidden())
        return nullptr;
    if (UIToolbar* bar = dynamic_cast<UIToolbar*>(view))
        return bar;
    const std::vector<UIView*>& subviews = view->GetSubviews();
    for (size_t i = subviews.size(); i-- > 0;)
        if (UIToolbar* bar = FindShownToolbar(subviews[i]))
            return bar;
    return nullptr;
}
}

PlatformValue PlatformValueFromRect(const CGRect& r)
{
    PlatformValue v = PlatformValue::MakeDictionary();
    v.Set("x", PlatformValue::Float(r.x));
    v.Set("y", PlatformValue::Float(r.y));
    v.Set("width", PlatformValue::Float(r.width));
    v.Set("height", PlatformValue::Float(r.height));
    return v;
}

bool RectFromPlatformValue(const PlatformValue& value, CGRect& out)
{
    const PlatformValue* x = value.Find("x");
    const PlatformValue* y = value.Find("y");
    const PlatformValue* w = value.Find("width");
    const PlatformValue* h = value.Find("height");
    if (!x || !y || !w || !h || !x->IsNumber() || !y->IsNumber() || !w->IsNumber() || !h->IsNumber())
        return false;
    out.x = x->FloatValue();
    out.y = y->FloatValue();
    out.width = w->FloatValue();
    out.height = h->FloatValue();
    return true;
}

CGRect ConvertRectFromView(const CGRect& rect, const UIView* from, const UIView* to)
{
    const CGPoint corners[4] = {{rect.x, rect.y},
                                {rect.x + rect.width, rect.y},
                                {rect.x, rect.y + rect.height},
                                {rect.x + rect.width, rect.y + rect.height}};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i)
    {
        const CGPoint p = UITouch::ConvertWindowPointToView(ViewPointToWindow(corners[i], from), to);
        minX = i == 0 ? p.x : std::min(minX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    CGRect out;
    out.x = minX;
    out.y = minY;
    out.width = maxX - minX;
    out.height = maxY - minY;
    return out;
}

UITextInputView::~UITextInputView()
{
    if (gFirstResponder == this)
    {
        gFirstResponder = nullptr;
        ++gResponderGeneration;
    }
}

bool UITextInputView::BecomeFirstResponder()
{
    if (gFirstResponder == this)
        return true;
    gFirstResponder = this;
    const unsigned generation = ++gResponderGeneration;
    // The keyboard comes up on the next pass, for this responder only.
    HostRunLoop::PerformAfterDelay([generation]() {
        if (generation == gResponderGeneration && gFirstResponder)
            PostKeyboardNotification(UIKeyboardDidShowNotification, UIKeyboard::GetEndFrame());
    });
    return true;
}

void UITextInputView::ResignFirstResponder()
{
    if (gFirstResponder != this)
        return;
    gFirstResponder = nullptr;
    ++gResponderGeneration;
    PostKeyboardNotification(UIKeyboardWillHideNotification, UIKeyboard::GetEndFrame());
}

bool UITextInputView::IsFirstResponder() const
{
    return gFirstResponder == this;
}

void UITextField::PressReturn()
{
    if (delegate)
        delegate->TextFieldShouldReturn(this);
}

void UIToolbar::SetItems(const std::vector<UIBarButtonItem*>& items)
{
    for (UIBarButtonItem* item : m_Items)
        if (item->customView && item->customView->GetSuperview() == this)
            item->customView->RemoveFromSuperview();
    m_Items = items;
    for (UIBarButtonItem* item : m_Items)
        if (item->customView)
            AddSubview(item->customView);
}

bool UIToolbar::PressSystemItem(int systemItem)
{
    for (UIBarButtonItem* item : m_Items)
        if (!item->customView && item->systemItem == systemItem)
        {
            if (item->action)
                item->action();
            return true;
        }
    return false;
}

UITextInputView* UIKeyboard::GetFirstResponder()
{
    return gFirstResponder;
}

CGRect UIKeyboard::GetEndFrame()
{
    CGRect r;
    const UIWindow* window = UIWindow::GetKeyWindow();
    if (!window)
        return r;
    const CGRect b = window->GetBounds();
    const int o = UIStatusBar::GetOrientation();
    const bool landscape = o == kUIInterfaceOrientationLandscapeLeft || o == kUIInterfaceOrientationLandscapeRight;
    r.width = b.width;
    r.height = landscape ? 162.0f : 216.0f;
    r.y = b.height - r.height;
    return r;
}

void UIKeyboard::MoveOffScreen()
{
    CGRect r = GetEndFrame();
    if (const UIWindow* window = UIWindow::GetKeyWindow())
        r.y = window->GetBounds().height;
    PostKeyboardNotification(UIKeyboardDidChangeFrameNotification, r);
}

bool UIKeyboard::Type(const std::string& characters)
{
    if (!gFirstResponder)
        return false;
    gFirstResponder->text += characters;
    return true;
}

bool UIKeyboard::PressReturn()
{
    if (!gFirstResponder)
        return false;
    gFirstResponder->PressReturn();
    return true;
}

bool UIKeyboard::PressToolbarItem(int systemItem)
{
    UIToolbar* bar = FindShownToolbar(UIWindow::GetKeyWindow());
    return bar && IsShown(bar) && bar->PressSystemItem(systemItem);
}

void UIKeyboard::Reset()
{
    gFirstResponder = nullptr;
    ++gResponderGeneration;
}

void RegisterTextInputHostEvents()
{
    RegisterInputScriptEvent("text", &CheckTextArguments, &HandleText);
    RegisterInputScriptEvent("return", &CheckNoKeyboardArguments, &HandleReturn);
    RegisterInputScriptEvent("keyboard-done", &CheckNoKeyboardArguments, &HandleKeyboardDone);
    RegisterInputScriptEvent("keyboard-cancel", &CheckNoKeyboardArguments, &HandleKeyboardCancel);
    RegisterInputScriptEvent("keyboard-offscreen", &CheckNoKeyboardArguments, &HandleKeyboardOffscreen);
}
