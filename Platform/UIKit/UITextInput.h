#pragma once

// Text controls, the toolbar and the system keyboard of the view layer. One text control at a
// time is the first responder; becoming it brings the keyboard up on the next run-loop pass with
// UIKeyboardDidShowNotification, whose user info holds the end frame under
// UIKeyboardFrameEndUserInfoKey in main-window points (the window's width, 216 points high in
// portrait and 162 in landscape, at the bottom). Resigning posts UIKeyboardWillHideNotification;
// a frame change posts "UIKeyboardDidChangeFrameNotification". The input script types into the
// first responder ("text", "return"), presses the shown toolbar's Done and Cancel items
// ("keyboard-done", "keyboard-cancel") and moves the keyboard off screen ("keyboard-offscreen").
// Main thread only.

#include "Platform/Host/PlatformValue.h"
#include "Platform/UIKit/UIKit.h"

#include <functional>
#include <string>
#include <vector>

extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidChangeFrameNotification;
extern const char* const UIKeyboardFrameEndUserInfoKey;

// A rectangle in notification user info: a dictionary of "x", "y", "width", "height" numbers.
PlatformValue PlatformValueFromRect(const CGRect& r);
bool RectFromPlatformValue(const PlatformValue& value, CGRect& out);

// convertRect:fromView: — a rectangle of the view's bounds space (null: the window) into the
// bounds space of to, through the views' frames, bounds and transforms (the bounding box of the
// converted corners).
CGRect ConvertRectFromView(const CGRect& rect, const UIView* from, const UIView* to);

class UITextField;
class UITextView;

class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() {}
    virtual bool TextFieldShouldReturn(UITextField* field) { return true; }
};

class UITextViewDelegate
{
public:
    virtual ~UITextViewDelegate() {}
};

// The traits and text both editors share.
class UITextInputView : public UIView
{
public:
    explicit UITextInputView(const CGRect& frame) : UIView(frame) {}
    ~UITextInputView() override;

    std::string text;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    int returnKeyType = 0;
    bool secureTextEntry = false;
    float fontSize = 17.0f;

    // True when it became the first responder.
    bool BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const;
    // The Return key: the field asks its delegate, the text view inserts a line break.
    virtual void PressReturn() = 0;
};

class UITextField : public UITextInputView
{
public:
    explicit UITextField(const CGRect& frame) : UITextInputView(frame) {}
    std::string placeholder;
    int borderStyle = 0;
    int clearButtonMode = 0;
    UITextFieldDelegate* delegate = nullptr;
    void PressReturn() override;
};

class UITextView : public UITextInputView
{
public:
    explicit UITextView(const CGRect& frame) : UITextInputView(frame) {}
    UITextViewDelegate* delegate = nullptr;
    void PressReturn() override { text += '\n'; }
};

// A bar item: a custom view, or a system item (0 Done, 1 Cancel) with its action.
struct UIBarButtonItem
{
    UIView* customView = nullptr;
    int systemItem = -1;
    std::function<void()> action;
};

// The toolbar shows its items' custom views as subviews.
class UIToolbar : public UIView
{
public:
    explicit UIToolbar(const CGRect& frame) : UIView(frame) {}
    void SetItems(const std::vector<UIBarButtonItem*>& items);
    const std::vector<UIBarButtonItem*>& GetItems() const { return m_Items; }
    // Performs the action of the first item of the system kind; false when there is none.
    bool PressSystemItem(int systemItem);

private:
    std::vector<UIBarButtonItem*> m_Items;
};

namespace UIKeyboard
{
UITextInputView* GetFirstResponder();
// The keyboard's end frame in main-window points for the current status-bar orientation.
CGRect GetEndFrame();
// Posts "UIKeyboardDidChangeFrameNotification" with the end frame moved below the window.
void MoveOffScreen();
// Types UTF-8 characters into the first responder; false when there is none.
bool Type(const std::string& characters);
bool PressReturn();
// The Done (0) or Cancel (1) item of a shown toolbar in the key window; false when none is shown.
bool PressToolbarItem(int systemItem);
// Forgets the first responder (tests).
void Reset();
}

// Registers "text \"<characters>\"", "return", "keyboard-done", "keyboard-cancel" and
// "keyboard-offscreen". Quoted text takes \" and \\ escapes.
void RegisterTextInputHostEvents();
