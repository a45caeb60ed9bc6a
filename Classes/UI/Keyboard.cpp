#include "Classes/UI/Keyboard.h"

#include "Runtime/HostServices/DeviceInfo.h"
#include "Classes/UI/VorelView.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/AppState/ApplicationState.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/NotificationCenter.h"

#include <algorithm>

namespace
{
const char* const kKeyboardFile = "Classes/UI/Keyboard.cpp";

KeyboardDelegate* gKeyboard = nullptr;
bool gHideInputRequest = false;
bool gHideInputPending = false;
UIView* gKeyboardMainView = nullptr;

UIView* KeyboardMainView()
{
    if (gKeyboardMainView)
        return gKeyboardMainView;
    return GetVorelView();
}

CGRect RectUnion(const CGRect& a, const CGRect& b)
{
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    CGRect r;
    r.x = x0;
    r.y = y0;
    r.width = x1 - x0;
    r.height = y1 - y0;
    return r;
}

// Rendering pixels per view point along one side; a zero-sized side maps to 0.
float ScaleToRendering(float value, unsigned renderSize, float viewSize)
{
    return viewSize > 0.0f ? value * (float)renderSize / viewSize : 0.0f;
}
}

void SetKeyboardMainView(UIView* view)
{
    gKeyboardMainView = view;
}

void KeyboardDelegate::Initialize()
{
    if (gKeyboard)
    {
        UIHandleAssertionFailure(kKeyboardFile, __LINE__, "[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    gKeyboard = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (!gKeyboard)
        gKeyboard = new KeyboardDelegate();
    return gKeyboard;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return gKeyboard;
}

void KeyboardDelegate::Destroy()
{
    delete gKeyboard;
    gKeyboard = nullptr;
}

KeyboardDelegate::KeyboardDelegate()
    : m_TextView(CGRect{0, 480, 480, 30}), m_TextField(CGRect{0, 0, 120, 30}), m_Toolbar(CGRect{0, 160, 320, 64})
{
    if (gKeyboard)
        UIHandleAssertionFailure(kKeyboardFile, __LINE__, "You can have only one instance of KeyboardDelegate");
    m_TextView.delegate = this;
    m_TextView.fontSize = 18.0f;
    m_TextView.SetHidden(true);
    m_TextField.delegate = this;
    m_TextField.borderStyle = 3;
    m_TextField.fontSize = 20.0f;
    m_TextField.clearButtonMode = 1;
    m_Toolbar.SetHidden(true);

    m_FieldItem.customView = &m_TextField;
    m_DoneItem.systemItem = 0;
    m_DoneItem.action = [this]() { TextInputDone(); };
    m_CancelItem.systemItem = 1;
    m_CancelItem.action = [this]() { TextInputCancel(); };
    m_ViewToolbarItems = {&m_DoneItem, &m_CancelItem};
    m_FieldToolbarItems = {&m_FieldItem, &m_DoneItem, &m_CancelItem};

    NotificationCenter& center = NotificationCenter::Default();
    m_Observers[0] = center.AddObserver(UIKeyboardDidShowNotification,
                                        [this](const HostNotification& n) { KeyboardDidShow(&n); });
    m_Observers[1] = center.AddObserver(UIKeyboardWillHideNotification,
                                        [this](const HostNotification& n) { KeyboardWillHide(&n); });
    m_Observers[2] = center.AddObserver(UIKeyboardDidChangeFrameNotification,
                                        [this](const HostNotification& n) { KeyboardDidChangeFrame(&n); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    for (int token : m_Observers)
        NotificationCenter::Default().RemoveObserver(token);
    m_TextView.ResignFirstResponder();
    m_TextField.ResignFirstResponder();
    m_Toolbar.SetItems({});
    m_Toolbar.RemoveFromSuperview();
    m_TextView.RemoveFromSuperview();
}

void KeyboardDelegate::Show(const KeyboardShowParam& param)
{
    if (m_Active)
        Hide();
    m_InitialText = param.text ? param.text : "";
    m_Multiline = param.multiline != 0;
    m_KeyboardType = param.keyboardType;
    UITextInputView* editor = m_Multiline ? static_cast<UITextInputView*>(&m_TextView) : &m_TextField;
    if (!m_Multiline)
        m_TextField.placeholder = param.placeholder ? param.placeholder : "";
    editor->text = m_InitialText;
    editor->keyboardType = param.keyboardType;
    editor->autocorrectionType = param.autocorrectionType;
    editor->secureTextEntry = param.secure != 0;
    editor->keyboardAppearance = param.keyboardAppearance;
    m_InputView = editor;
    m_Toolbar.SetItems(m_Multiline ? m_ViewToolbarItems : m_FieldToolbarItems);
    ShouldHideInput(gHideInputRequest);
    m_Toolbar.SetHidden(true);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
    // performSelectorOnMainThread:withObject:waitUntilDone: without waiting.
    HostRunLoop::PerformAfterDelay([]() {
        if (gKeyboard)
            gKeyboard->ShowUI();
    });
}

void KeyboardDelegate::ShowUI()
{
    if (!m_InputView)
        return;
    if (UIView* main = KeyboardMainView())
    {
        main->AddSubview(&m_Toolbar);
        if (m_Multiline)
            main->AddSubview(m_InputView);
    }
    m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::Hide()
{
    KeyboardWillHide(nullptr);
    if (m_InputView)
    {
        m_InputView->ResignFirstResponder();
        if (m_Multiline)
            m_InputView->RemoveFromSuperview();
    }
    m_Toolbar.RemoveFromSuperview();
    m_Done = true;
}

bool KeyboardDelegate::TextFieldShouldReturn(UITextField*)
{
    Hide();
    return true;
}

void KeyboardDelegate::TextInputDone()
{
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    m_Canceled = true;
    Hide();
}

bool KeyboardDelegate::KeyboardRectFromNotification(const HostNotification* notification, CGRect& out) const
{
    out = CGRect();
    if (!notification)
        return false;
    const PlatformValue* frame = notification->GetUserInfo().Find(UIKeyboardFrameEndUserInfoKey);
    CGRect r;
    if (!frame || !RectFromPlatformValue(*frame, r))
        return false;
    if (UIView* main = KeyboardMainView())
        out = ConvertRectFromView(r, nullptr, main);
    return true;
}

void KeyboardDelegate::KeyboardDidShow(const HostNotification* notification)
{
    CGRect r;
    if (!m_InputView || !KeyboardRectFromNotification(notification, r))
        return;
    PositionInput(r, r.x, r.y);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const HostNotification* notification)
{
    m_Active = true;
    CGRect r;
    KeyboardRectFromNotification(notification, r);
    const UIView* main = KeyboardMainView();
    const float bottom = main ? main->GetBounds().height : 0.0f;
    if (r.y >= bottom)
    {
        m_Active = false;
        m_Toolbar.SetHidden(true);
        m_TextView.SetHidden(true);
    }
    else
        PositionInput(r, r.x, r.y);
}

void KeyboardDelegate::KeyboardWillHide(const HostNotification*)
{
    m_Area = CGRect();
    if (m_InputView)
    {
        m_Toolbar.SetHidden(true);
        m_TextView.SetHidden(true);
        m_Active = false;
    }
}

void KeyboardDelegate::PositionInput(const CGRect& keyboard, float x, float y)
{
    const float kw = keyboard.width, kh = keyboard.height;
    if (m_Multiline)
    {
        m_Toolbar.SetFrame(CGRect{0, y - 48.0f, kw, 48.0f});
        const float h = GetDeviceDPI() > 300.0f ? 75.0f : 100.0f;
        if (m_InputView)
        {
            m_InputView->SetFrame(CGRect{0, y - 48.0f - h, kw, h});
            m_InputView->SetHidden(false);
        }
    }
    else
    {
        const float s = (float)(int)UIStatusBar::GetHeight();
        m_Toolbar.SetFrame(CGRect{0, y - 48.0f - s, kw, 48.0f});
        CGRect f = m_TextField.GetFrame();
        f.width = kw - 54.0f - 100.0f;
        m_TextField.SetFrame(f);
    }
    m_Area = CGRect{x, y, kw, kh};
    UpdateInputHidden();
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (gHideInputPending)
    {
        ShouldHideInput(gHideInputRequest);
        gHideInputPending = false;
    }
    m_TextField.returnKeyType = m_InputHidden ? 9 : 0;
    m_Toolbar.SetHidden(m_InputHidden);
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    const int t = m_KeyboardType;
    m_InputHidden = !m_Multiline && hide && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

CGRect KeyboardDelegate::QueryArea() const
{
    return m_Toolbar.IsHidden() ? m_Area : RectUnion(m_Area, m_Toolbar.GetFrame());
}

std::string KeyboardDelegate::GetText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_InputView ? m_InputView->text : std::string();
}

void KeyboardDelegate::SetText(const std::string& text)
{
    if (m_InputView)
        m_InputView->text = text;
}

void KeyboardDelegate::StartReorientation()
{
    KeyboardDelegate* k = gKeyboard;
    if (!k || !k->m_Active)
        return;
    if (k->m_Multiline)
        k->m_TextView.SetHidden(true);
    k->m_Toolbar.SetHidden(true);
}

void KeyboardDelegate::FinishReorientation()
{
    KeyboardDelegate* k = gKeyboard;
    if (!k || !k->m_Active)
        return;
    if (k->m_Multiline)
        k->m_TextView.SetHidden(false);
    k->m_Toolbar.SetHidden(false);
    if (k->m_InputView)
    {
        k->m_InputView->ResignFirstResponder();
        k->m_InputView->BecomeFirstResponder();
    }
}

void CreateOnScreenKeyboard(OnScreenKeyboardRecord& record, const char* text, int keyboardType, bool autocorrection,
                            bool multiline, bool secure, bool alert, const char* placeholder)
{
    record.keyboardType = keyboardType;
    record.placeholder = placeholder ? placeholder : "";
    record.autocorrection = autocorrection;
    record.multiline = multiline;
    record.secure = secure;
    record.alert = alert;
    KeyboardShowParam param;
    param.text = text;
    param.placeholder = record.placeholder.c_str();
    param.keyboardType = keyboardType;
    param.autocorrectionType = autocorrection ? 0 : 1;
    param.keyboardAppearance = alert ? 1 : 0;
    param.multiline = multiline ? 1 : 0;
    param.secure = secure ? 1 : 0;
    KeyboardDelegate::Instance()->Show(param);
}

void DestroyOnScreenKeyboard(OnScreenKeyboardRecord& record)
{
    std::string().swap(record.placeholder);
}

void SetOnScreenKeyboardActive(const OnScreenKeyboardRecord& record, bool active)
{
    if (active)
    {
        KeyboardShowParam param;
        param.text = nullptr;
        param.placeholder = record.placeholder.c_str();
        param.keyboardType = record.keyboardType;
        param.autocorrectionType = record.autocorrection ? 0 : 1;
        param.keyboardAppearance = record.alert ? 1 : 0;
        param.multiline = record.multiline ? 1 : 0;
        param.secure = record.secure ? 1 : 0;
        KeyboardDelegate::Instance()->Show(param);
    }
    else if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->Hide();
}

bool IsOnScreenKeyboardActive()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k && k->IsActive();
}

bool IsOnScreenKeyboardVisible()
{
    return IsOnScreenKeyboardActive();
}

bool IsOnScreenKeyboardDone()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k && k->IsDone();
}

bool WasOnScreenKeyboardCanceled()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k && k->IsCanceled();
}

std::string GetOnScreenKeyboardText()
{
    return KeyboardDelegate::Instance()->GetText();
}

void SetOnScreenKeyboardText(const std::string& text)
{
    KeyboardDelegate::Instance()->SetText(text);
}

void SetOnScreenKeyboardInputHidden(bool hidden)
{
    gHideInputRequest = hidden;
    gHideInputPending = true;
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        if (k->IsActive())
            k->UpdateInputHidden();
}

bool IsOnScreenKeyboardInputHidden()
{
    return gHideInputRequest;
}

void GetOnScreenKeyboardArea(float* x, float* y, float* width, float* height)
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    const CGRect a = k ? k->QueryArea() : CGRect();
    unsigned tw = 0, th = 0;
    DisplayManager* displays = DisplayManager::Existing();
    if (DisplayConnection* main = displays ? displays->GetMainDisplay() : nullptr)
    {
        tw = main->GetSurface().targetW;
        th = main->GetSurface().targetH;
    }
    const UIView* view = KeyboardMainView();
    const CGRect b = view ? view->GetBounds() : CGRect();
    *x = 0.0f;
    *y = ScaleToRendering(a.y, th, b.height);
    *width = ScaleToRendering(a.width, tw, b.width);
    *height = ScaleToRendering(a.height, th, b.height);
}

void HideOnScreenKeyboard()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->Hide();
}

void ResetOnScreenKeyboardState()
{
    gHideInputRequest = false;
    gHideInputPending = false;
}
