#include "Runtime/Player/InputEvent.h"

#include <cstdlib>
#include <cstring>

void InputEvent::Init()
{
    type = kIgnore;
    mousePositionX = mousePositionY = 0.0f;
    deltaX = deltaY = 0.0f;
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keyCode = 0;
    commandName = nullptr;
}

void InputEvent::Cleanup()
{
    std::free(commandName);
    commandName = nullptr;
}

void InputEvent::SetCommandName(const char* name)
{
    Cleanup();
    if (name)
        commandName = strdup(name);
}

InputEvent::InputEvent(const InputEvent& other)
{
    Init();
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    Cleanup();
    type = other.type;
    mousePositionX = other.mousePositionX;
    mousePositionY = other.mousePositionY;
    deltaX = other.deltaX;
    deltaY = other.deltaY;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    commandName = other.commandName ? strdup(other.commandName) : nullptr;
    return *this;
}

void InputEventQueue::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore)
        return;
    // The storage is reused: an emptied queue starts again at the front.
    if (m_Read == m_Events.size())
    {
        m_Events.clear();
        m_Read = 0;
    }
    m_Events.push_back(event);
}

bool InputEventQueue::PopEvent(InputEvent& out)
{
    if (m_Read >= m_Events.size())
        return false;
    out = m_Events[m_Read++];
    if (m_Read == m_Events.size())
    {
        m_Events.clear();
        m_Read = 0;
    }
    return true;
}

InputEventQueue& GetInputEventQueue()
{
    static InputEventQueue* queue = new InputEventQueue();
    return *queue;
}
