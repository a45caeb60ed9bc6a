#pragma once

// The on-screen keyboard: one process-wide KeyboardDelegate edits a platform text control (a
// one-line field inside a toolbar above the keyboard, or a multi-line text view above that
// toolbar, which carries Done and Cancel). Scripts poll its state each frame through the flat
// operations below, each given the engine keyboard record of one script keyboard object. Main
// thread only; show defers its view work to the next run-loop pass.

#include "Platform/UIKit/UITextInput.h"

#include <cstdint>
#include <string>

class HostNotification;

// The argument of show: (platform values).
struct KeyboardShowParam
{
    const char* text;        // UTF-8, may be null
    const char* placeholder; // UTF-8, may be null
    int32_t keyboardType;
    int32_t autocorrectionType;
    int32_t keyboardAppearance;
    uint8_t multiline;
    uint8_t secure;
};

class KeyboardDelegate : public UITextFieldDelegate, public UITextViewDelegate
{
public:
    // Creates the instance at launch; a second call reports the assertion and keeps the first.
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate* Instance();
    // The instance or null (the queries that answer false without one).
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    // Destroys the instance (tests).
    static void Destroy();

    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void Show(const KeyboardShowParam& param);
    void ShowUI();
    void Hide();
    void PositionInput(const CGRect& keyboard, float x, float y);
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    CGRect QueryArea() const;
    std::string GetText() const;
    void SetText(const std::string& text);
    bool IsActive() const { return m_Active; }
    bool IsDone() const { return m_Done; }
    bool IsCanceled() const { return m_Canceled; }
    bool IsInputHidden() const { return m_InputHidden; }

    // Platform callbacks.
    bool TextFieldShouldReturn(UITextField* field) override;
    void TextInputDone();
    void TextInputCancel();
    void KeyboardDidShow(const HostNotification* notification);
    void KeyboardWillHide(const HostNotification* notification);
    void KeyboardDidChangeFrame(const HostNotification* notification);

    UITextView* GetTextView() { return &m_TextView; }
    UITextField* GetTextField() { return &m_TextField; }
    UIToolbar* GetToolbar() { return &m_Toolbar; }
    UITextInputView* GetInputView() const { return m_InputView; }

private:
    // The keyboard rectangle of a notification in the main view's points; false without user info.
    bool KeyboardRectFromNotification(const HostNotification* notification, CGRect& out) const;

    UITextView m_TextView;
    UITextField m_TextField;
    UITextInputView* m_InputView = nullptr;
    UIToolbar m_Toolbar;
    CGRect m_Area;
    UIBarButtonItem m_FieldItem, m_DoneItem, m_CancelItem;
    std::vector<UIBarButtonItem*> m_ViewToolbarItems;
    std::vector<UIBarButtonItem*> m_FieldToolbarItems;
    std::string m_InitialText;
    int32_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    int m_Observers[3] = {0, 0, 0};
};

// The engine keyboard record of one script keyboard object (engine values).
struct OnScreenKeyboardRecord
{
    int32_t keyboardType = 0; // 0 to 7
    std::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

void CreateOnScreenKeyboard(OnScreenKeyboardRecord& record, const char* text, int keyboardType, bool autocorrection,
                            bool multiline, bool secure, bool alert, const char* placeholder);
void DestroyOnScreenKeyboard(OnScreenKeyboardRecord& record);
void SetOnScreenKeyboardActive(const OnScreenKeyboardRecord& record, bool active);
bool IsOnScreenKeyboardActive();
bool IsOnScreenKeyboardVisible();
bool IsOnScreenKeyboardDone();
bool WasOnScreenKeyboardCanceled();
std::string GetOnScreenKeyboardText();
void SetOnScreenKeyboardText(const std::string& text);
void SetOnScreenKeyboardInputHidden(bool hidden);
bool IsOnScreenKeyboardInputHidden();
// x, y, width, height in pixels of the main display's rendering size; y from the top.
void GetOnScreenKeyboardArea(float* x, float* y, float* width, float* height);
void HideOnScreenKeyboard();
// Forgets the hide-input request and its pending flag (tests).
void ResetOnScreenKeyboardState();
// The view the keyboard's controls join and its rectangles are measured in; null: the engine view.
void SetKeyboardMainView(UIView* view);
