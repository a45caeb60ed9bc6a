#include "Runtime/Player/InputManager.h"

#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
GUIModalWindowQuery s_GUIModalWindowQuery = nullptr;

// Equal lengths first, then equal bytes.
inline bool AxisNameEquals(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

void StartInputManagerClass()
{
    CreateKeyNameTables();
    BuildKeyNameTables();
}

void CleanupInputManagerClass() { DestroyKeyNameTables(); }

const float kDefaultDead = 0.001f;
const float kDefaultSensitivity = 0.1f;
}

InputAxis::InputAxis(const std::string& name)
    : m_Name(name)
    , positiveButton(0)
    , negativeButton(0)
    , altPositiveButton(0)
    , altNegativeButton(0)
    , joyNum(0)
    , type(kKeyOrButton)
    , value(0.0f)
    , rawValue(0.0f)
    , axis(0)
    , gravity(0.0f)
    , dead(kDefaultDead)
    , sensitivity(kDefaultSensitivity)
    , snap(false)
    , invert(false)
{
}

void InputAxis::MakeKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kKeyOrButton;
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = altNegativeButton = 0;
    type = kKeyOrButton;
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouseAxis(int mouseAxis)
{
    type = kMouseMovement;
    axis = mouseAxis;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int joystickAxis)
{
    type = kJoystickAxis;
    axis = joystickAxis;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    invert = false;
}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    const float g = deltaTime * gravity;
    if (value > 0.0f)
    {
        value -= g;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += g;
        if (value > 0.0f)
            value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    if (invert)
        value = -value;
    if (type == kJoystickAxis)
    {
        rawValue = input.GetJoystickAxisValue(joyNum, axis);
        const float v = rawValue * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if ((-dead < v && v < dead) || dead >= 1.0f)
            value = 0.0f;  // a dead zone of 1 or more covers every input within +-1
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = -((-v - dead) / (1.0f - dead));
    }
    else if (type == kMouseMovement)
    {
        const float* delta = input.GetMouseDelta();
        const float d = axis == 0 ? delta[0] : axis == 1 ? delta[1] : delta[2];
        rawValue = d;
        value = d * sensitivity;
    }
    else if (type == kKeyOrButton)
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0.0f;
        if (positive && negative)
        {
        }
        else if (positive)
        {
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += deltaTime * sensitivity;
                if (value < 0.0f)
                    value += deltaTime * gravity;
            }
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
            }
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else
            ApplyGravity(deltaTime);
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_AxesGeneration(0)
    , m_KeysHeld()
    , m_KeysDown()
    , m_KeysUp()
    , m_MouseDelta()
    , m_MousePosition(0.0f, 0.0f)
    , m_JoystickAxes()
    , m_CompositionCursorPos(0.0f, 0.0f)
    , m_TextFieldInput(false)
    , m_EatKeyPressOnTextFieldFocus(true)
    , m_IMECompositionMode(0)
    , m_IMEIsSelected(false)
    , m_QuitRequested(false)
    , m_SimulateMouseWithTouches(true)
{
    CreateDefaultAxes();
}

void InputManager::CheckConsistency()
{
    Super::CheckConsistency();
    ResetInput();
}

void InputManager::AxesChanged()
{
    // Main thread only, like the manager; 2^64 generations do not wrap.
    static uint64_t s_LastGeneration = 0;
    m_AxesGeneration = ++s_LastGeneration;
}

void InputManager::Reset()
{
    Super::Reset();
    AxesChanged();
    m_Axes.clear();
    m_CompositionString.clear();
    CreateDefaultAxes();
}

void InputManager::CreateDefaultAxes()
{
    AxesChanged();
    struct KeyAxisRow
    {
        const char* name;
        const char* keys[4];  // positive, negative, alternative positive, alternative negative
    };
    static const KeyAxisRow kKeyAxes[] = {{"Horizontal", {"right", "left", "d", "a"}},
                                          {"Vertical", {"up", "down", "w", "s"}}};
    struct ButtonRow
    {
        const char* name;
        const char* positive;
        const char* alternative;
    };
    static const ButtonRow kButtons[] = {
        {"Fire1", "left ctrl", "mouse 0"}, {"Fire2", "left alt", "mouse 1"}, {"Fire3", "left cmd", "mouse 2"},
        {"Jump", "space", ""}};
    static const ButtonRow kJoystickButtons[] = {{"Fire1", "joystick button 0", ""},
                                                 {"Fire2", "joystick button 1", ""},
                                                 {"Fire3", "joystick button 2", ""},
                                                 {"Jump", "joystick button 3", ""}};
    static const char* const kMouseAxes[] = {"Mouse X", "Mouse Y", "Mouse ScrollWheel"};

    m_Axes.reserve(m_Axes.size() + 15);
    for (const KeyAxisRow& row : kKeyAxes)
    {
        m_Axes.emplace_back(row.name);
        m_Axes.back().MakeKeyAxis(StringToKeyCode(row.keys[0]), StringToKeyCode(row.keys[1]),
                                  StringToKeyCode(row.keys[2]), StringToKeyCode(row.keys[3]));
    }
    for (const ButtonRow& row : kButtons)
    {
        m_Axes.emplace_back(row.name);
        m_Axes.back().MakeButton(StringToKeyCode(row.positive), StringToKeyCode(row.alternative));
    }
    for (int i = 0; i < 3; ++i)
    {
        m_Axes.emplace_back(kMouseAxes[i]);
        m_Axes.back().MakeMouseAxis(i);
    }
    m_Axes.emplace_back("Horizontal");
    m_Axes.back().MakeJoystickAxis(0);
    m_Axes.emplace_back("Vertical");
    m_Axes.back().MakeJoystickAxis(1);
    m_Axes.back().invert = true;
    for (const ButtonRow& row : kJoystickButtons)
    {
        m_Axes.emplace_back(row.name);
        m_Axes.back().MakeButton(StringToKeyCode(row.positive), StringToKeyCode(row.alternative));
    }
}

void InputManager::Update()
{
    const TimeManager* time = GetTimeManagerPtr();
    Update(time ? time->GetDeltaTime() : 0.0f);
}

void InputManager::Update(float deltaTime)
{
    float* anyJoystick = m_JoystickAxes[0];
    for (int column = 0; column < kJoystickAxisCount; ++column)
        anyJoystick[column] = 0.0f;
    for (int row = 1; row < kJoystickRowCount; ++row)
        for (int column = 0; column < kJoystickAxisCount; ++column)
        {
            const float v = m_JoystickAxes[row][column];
            if (std::fabs(v) > std::fabs(anyJoystick[column]))
                anyJoystick[column] = v;
        }
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
    m_InputString.clear();
}

void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    std::memset(m_KeysHeld, 0, sizeof(m_KeysHeld));
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta[0] = m_MouseDelta[1] = m_MouseDelta[2] = 0.0f;
}

void InputManager::SetKeyState(int code, bool down)
{
    if (code <= 0 || code >= kKeyCodeCount)
        return;
    const bool held = TestBit(m_KeysHeld, code);
    if (down && !held)
        SetBit(m_KeysDown, code, true);
    else if (!down && held)
        SetBit(m_KeysUp, code, true);
    SetBit(m_KeysHeld, code, down);
}

bool InputManager::GetAnyKey() const
{
    for (int word = 0; word < kKeyWordCount; ++word)
        if (m_KeysHeld[word] | m_KeysDown[word])
            return true;
    return false;
}

bool InputManager::GetAnyKeyDown() const
{
    for (int word = 0; word < kKeyWordCount; ++word)
        if (m_KeysDown[word])
            return true;
    return false;
}

void InputManager::SetJoystickAxis(int row, int column, float value)
{
    if (unsigned(row) < unsigned(kJoystickRowCount) && unsigned(column) < unsigned(kJoystickAxisCount))
        m_JoystickAxes[row][column] = value;
}

float InputManager::GetJoystickAxisValue(int row, int column) const
{
    if (unsigned(row) < unsigned(kJoystickRowCount) && unsigned(column) < unsigned(kJoystickAxisCount))
        return m_JoystickAxes[row][column];
    return 0.0f;
}

void InputManager::SetMouseDelta(float x, float y, float scrollWheel)
{
    m_MouseDelta[0] = x;
    m_MouseDelta[1] = y;
    m_MouseDelta[2] = scrollWheel;
}

namespace
{
// Calls visit(axis) for the axes named name in index order until it answers true.
template<class Visit>
bool AnyAxisNamed(const std::vector<InputAxis>& list, const std::string& name, Visit visit)
{
    for (const InputAxis& axis : list)
        if (AxisNameEquals(axis.m_Name, name) && visit(axis))
            return true;
    return false;
}
}

float InputManager::GetAxis(const std::string& name) const
{
    return LargestValue([this, &name](auto visit) { return AnyAxisNamed(m_Axes, name, visit); }, false);
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    return LargestValue([this, &name](auto visit) { return AnyAxisNamed(m_Axes, name, visit); }, true);
}

bool InputManager::GetButton(const std::string& name) const
{
    return AnyAxisNamed(m_Axes, name, [this](const InputAxis& axis) { return ButtonHeld(axis); });
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    return AnyAxisNamed(m_Axes, name, [this](const InputAxis& axis) { return ButtonWentDown(axis); });
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyAxisNamed(m_Axes, name, [this](const InputAxis& axis) { return ButtonWentUp(axis); });
}

bool InputManager::FindAxesNamed(const std::string& name, uint64_t& axes) const
{
    uint64_t found = 0;
    for (size_t i = 0; i < m_Axes.size(); ++i)
        if (AxisNameEquals(m_Axes[i].m_Name, name))
        {
            if (i >= 64)
                return false;
            found |= uint64_t(1) << i;
        }
    axes = found;
    return true;
}

void InputManager::RepairStoredAxes()
{
    const InputAxis defaults;
    for (InputAxis& axis : m_Axes)
    {
        if (std::isfinite(axis.gravity) && std::isfinite(axis.dead) && std::isfinite(axis.sensitivity))
            continue;
        VOREL_ERROR_OBJECT(FormatString("Input axis '%s' has a gravity, dead zone or sensitivity that is not a finite "
                                        "number: those take their defaults",
                                        axis.m_Name.c_str()),
                           GetInstanceID());
        if (!std::isfinite(axis.gravity))
            axis.gravity = defaults.gravity;
        if (!std::isfinite(axis.dead))
            axis.dead = defaults.dead;
        if (!std::isfinite(axis.sensitivity))
            axis.sensitivity = defaults.sensitivity;
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(InputManager)
VOREL_IMPLEMENT_CLASS(InputManager, &StartInputManagerClass, nullptr, &CleanupInputManagerClass)

InputManager& GetInputManager() { return *GetInputManagerPtr(); }

void SetGUIModalWindowQuery(GUIModalWindowQuery query) { s_GUIModalWindowQuery = query; }

bool IsGUIModalWindowOpen() { return s_GUIModalWindowQuery && s_GUIModalWindowQuery(); }

bool Input::GetEatKeyPressOnTextFieldFocus(const InputManager& manager)
{
    return manager.GetEatKeyPressOnTextFieldFocusFlag() || IsGUIModalWindowOpen();
}
