#pragma once

// Class 13, the global manager (slot 1) that turns raw device state into what scripts ask for:
// named virtual axes (m_Axes, the only stored field), the per-frame state of every key code in
// three packed bit sets (held, went down, went up since the last EndFrame), mouse position and
// movement, the 12 x 20 joystick axis table (row 0 = the largest magnitude over joysticks 1-11)
// and the text-input and quit flags of the script API. The platform layer writes key states,
// mouse and joystick values between frames; the player loop calls Update early in the frame and
// EndFrame near its end. Main thread only.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/KeyNames.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class InputManager;

// One virtual axis: keys or mouse buttons (type 0), mouse movement (1) or a joystick axis (2).
// Its value is kept with the inversion applied.
struct InputAxis
{
    enum : int
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2
    };

    InputAxis() : InputAxis(std::string()) {}
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() {}

    void MakeKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouseAxis(int mouseAxis);
    void MakeJoystickAxis(int joystickAxis);

    // Advances the value by one frame of deltaTime seconds from the manager's state.
    virtual void Update(const InputManager& input, float deltaTime);
    // Moves the value back towards 0 by deltaTime * gravity, stopping at 0.
    void ApplyGravity(float deltaTime);

    // The raw value for keys, the processed value for mouse and joystick axes.
    float GetValueForRaw() const { return type == kKeyOrButton ? rawValue : value; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int positiveButton;
    int negativeButton;
    int altPositiveButton;
    int altNegativeButton;
    int joyNum;     // 0 = any joystick, 1..11
    int type;
    float value;
    float rawValue;
    int axis;       // mouse: 0 x, 1 y, other scroll wheel; joystick: column 0..19
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// A stored axis takes at least 56 bytes (seven string lengths, three floats, two flags aligned to
// 4, three ints): the bound a stored axis count is checked against before the list is allocated.
template<>
constexpr size_t MinimumStreamSize<InputAxis>()
{
    return 7 * 4 + 3 * 4 + 4 + 3 * 4;
}

class InputManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(InputManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum : int
    {
        kKeyWordCount = (kKeyCodeCount + 31) / 32,
        kJoystickRowCount = kJoystickCount,
        kJoystickAxisCount = 20
    };

    // Builds the fifteen default axes.
    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Clears all input state (ResetInput).
    void CheckConsistency() override;
    // Removes every axis, empties the composition text, then builds the default axes.
    void Reset() override;

    void CreateDefaultAxes();

    // Once per frame: row 0 of the joystick table, then every axis with the time manager's
    // script-visible delta time (0 without a time manager).
    void Update();
    void Update(float deltaTime);
    // Clears the went-down and went-up sets, the mouse delta and the typed text.
    void EndFrame();
    // Zeroes every axis value, the three key sets, the joystick table and the mouse delta.
    void ResetInput();

    // Codes 1..569; anything else is ignored (code 0 is no key and is never set).
    void SetKeyState(int code, bool down);
    // Held, or went down this frame (a key pressed and released between frames counts as held).
    bool GetKey(int code) const { return TestBit(m_KeysHeld, code) || TestBit(m_KeysDown, code); }
    bool GetKeyDown(int code) const { return TestBit(m_KeysDown, code); }
    bool GetKeyUp(int code) const { return TestBit(m_KeysUp, code); }
    bool GetMouseButton(int button) const { return GetKey(kMouseButtonKeyCode + button); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(kMouseButtonKeyCode + button); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(kMouseButtonKeyCode + button); }
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;

    // Rows 0..11, columns 0..19; anything else is ignored / reads 0.
    void SetJoystickAxis(int row, int column, float value);
    float GetJoystickAxisValue(int row, int column) const;

    // Over the axes of that name, the value of largest magnitude (the earlier axis on a tie);
    // 0 when none has the name.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    // Any of the four keys of an axis of that name held or went down this frame.
    bool GetButton(const std::string& name) const;
    // Any of the four keys of a key axis (type 0) of that name went down / up this frame.
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // The axes of a name as bits (bit i: axis i), for repeated queries of one name; they hold while
    // GetAxesGeneration() answers the same value, which is new whenever the names may have changed
    // (the axes replaced, reset or handed out for editing), never reused by another manager. False
    // when an axis past the 64th has the name.
    bool FindAxesNamed(const std::string& name, uint64_t& axes) const;
    uint64_t GetAxesGeneration() const { return m_AxesGeneration; }
    // The by-name queries above over such a set of axes. Inline: a script's repeated name reaches
    // them on every call.
    float GetAxisOf(uint64_t axes) const
    {
        return LargestValue([this, axes](auto visit) { return AnyAxisOf(axes, visit); }, false);
    }
    float GetAxisRawOf(uint64_t axes) const
    {
        return LargestValue([this, axes](auto visit) { return AnyAxisOf(axes, visit); }, true);
    }
    bool GetButtonOf(uint64_t axes) const
    {
        return AnyAxisOf(axes, [this](const InputAxis& axis) { return ButtonHeld(axis); });
    }
    bool GetButtonDownOf(uint64_t axes) const
    {
        return AnyAxisOf(axes, [this](const InputAxis& axis) { return ButtonWentDown(axis); });
    }
    bool GetButtonUpOf(uint64_t axes) const
    {
        return AnyAxisOf(axes, [this](const InputAxis& axis) { return ButtonWentUp(axis); });
    }

    // The mutable list is for editing now: taking it starts a new axes generation, so a reference
    // kept and edited after the next by-name query leaves that query's set of axes stale.
    std::vector<InputAxis>& GetAxes()
    {
        AxesChanged();
        return m_Axes;
    }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    // x, y and scroll-wheel movement of this frame.
    const float* GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(float x, float y, float scrollWheel);

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }
    bool GetEatKeyPressOnTextFieldFocusFlag() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool value) { m_EatKeyPressOnTextFieldFocus = value; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool value) { m_SimulateMouseWithTouches = value; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool value) { m_IMEIsSelected = value; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    std::string& GetCompositionString() { return m_CompositionString; }
    std::string& GetInputString() { return m_InputString; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool value) { m_QuitRequested = value; }

private:
    static bool TestBit(const uint32_t (&bits)[kKeyWordCount], int code)
    {
        return unsigned(code) < unsigned(kKeyCodeCount) && (bits[code >> 5] & (1u << (code & 31))) != 0;
    }
    static void SetBit(uint32_t (&bits)[kKeyWordCount], int code, bool on)
    {
        if (on)
            bits[code >> 5] |= 1u << (code & 31);
        else
            bits[code >> 5] &= ~(1u << (code & 31));
    }
    static bool AnyKeyOfAxisIn(const InputAxis& axis, const uint32_t (&bits)[kKeyWordCount])
    {
        return TestBit(bits, axis.positiveButton) || TestBit(bits, axis.negativeButton) ||
               TestBit(bits, axis.altPositiveButton) || TestBit(bits, axis.altNegativeButton);
    }
    // The per-axis tests of the button queries, shared by their by-name and by-set forms: any of
    // the four keys held or went down; for a key axis, any went down / up.
    bool ButtonHeld(const InputAxis& axis) const
    {
        return AnyKeyOfAxisIn(axis, m_KeysHeld) || AnyKeyOfAxisIn(axis, m_KeysDown);
    }
    bool ButtonWentDown(const InputAxis& axis) const
    {
        return axis.type == InputAxis::kKeyOrButton && AnyKeyOfAxisIn(axis, m_KeysDown);
    }
    bool ButtonWentUp(const InputAxis& axis) const
    {
        return axis.type == InputAxis::kKeyOrButton && AnyKeyOfAxisIn(axis, m_KeysUp);
    }
    // Calls visit(axis) for the axes of the set in index order until it answers true.
    template<class Visit>
    bool AnyAxisOf(uint64_t axes, Visit visit) const
    {
        for (; axes; axes &= axes - 1)
        {
            const size_t index = size_t(__builtin_ctzll(axes));
            if (index < m_Axes.size() && visit(m_Axes[index]))
                return true;
        }
        return false;
    }
    // The value of largest magnitude, the first of equal ones, over the axes that forEach visits
    // (the raw values when raw); 0 for none.
    template<class ForEach>
    static float LargestValue(ForEach forEach, bool raw)
    {
        float result = 0.0f;
        forEach([&result, raw](const InputAxis& axis) {
            const float v = raw ? axis.GetValueForRaw() : axis.value;
            if (std::fabs(v) > std::fabs(result))
                result = v;
            return false;
        });
        return result;
    }
    // A new generation from the process-wide counter.
    void AxesChanged();
    // Stored axes with a gravity, dead zone or sensitivity that is not finite take the
    // construction defaults, with one error per axis.
    void RepairStoredAxes();

    std::vector<InputAxis> m_Axes;
    uint64_t m_AxesGeneration;
    uint32_t m_KeysHeld[kKeyWordCount];
    uint32_t m_KeysDown[kKeyWordCount];
    uint32_t m_KeysUp[kKeyWordCount];
    float m_MouseDelta[3];
    Vector2f m_MousePosition;
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount];
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int m_IMECompositionMode;
    bool m_IMEIsSelected;
    bool m_QuitRequested;
    bool m_SimulateMouseWithTouches;
};

// Key fields are stored as key names, in the order negative, positive, alternative negative,
// alternative positive; an unknown or empty name reads as code 0.
template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    int* const keys[4] = {&negativeButton, &positiveButton, &altNegativeButton, &altPositiveButton};
    static const char* const kKeyFieldNames[4] = {"negativeButton", "positiveButton", "altNegativeButton",
                                                  "altPositiveButton"};
    for (int i = 0; i < 4; ++i)
    {
        std::string keyName;
        if constexpr (TransferFunction::kIsWriting)
            keyName = KeyCodeToString(*keys[i]);
        transfer.Transfer(keyName, kKeyFieldNames[i], 0x800);
        if constexpr (TransferFunction::kIsReading)
            *keys[i] = StringToKeyCode(keyName);
    }
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", 0x800);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", 0x800);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
    {
        // The axes hold no object references.
        transfer.PushMetaFlag(0x800);
        transfer.PopMetaFlag();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        std::vector<InputAxis> axes;
        transfer.Transfer(axes, "m_Axes", 0x800);
        if (transfer.IsCorrupted())
        {
            VOREL_ERROR_OBJECT("InputManager data is corrupted: the stored axes are refused and the previous axes kept",
                               GetInstanceID());
            return;
        }
        m_Axes.swap(axes);
        AxesChanged();
        RepairStoredAxes();
    }
    else
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

// The manager of slot 1, or null.
// Inline: every input query of the scripts starts here.
inline InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerFromContext(ManagerSlot::InputManager));
}
InputManager& GetInputManager();

// Whether the immediate-mode GUI has a modal window open. The GUI installs its query; until then
// the answer is no.
typedef bool (*GUIModalWindowQuery)();
void SetGUIModalWindowQuery(GUIModalWindowQuery query);
bool IsGUIModalWindowOpen();

namespace Input
{
// The eat-key-press flag, or true while the GUI has a modal window open.
bool GetEatKeyPressOnTextFieldFocus(const InputManager& manager);
}
