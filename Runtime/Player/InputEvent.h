#pragma once

// The GUI's input event record and the queue the platform layer fills between frames (mouse
// events derived from touches); the GUI drains it in the frame. Main thread only.

#include <cstdint>
#include <vector>

struct InputEvent
{
    enum : int
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11
    };

    int32_t type;
    float mousePositionX, mousePositionY; // y grows downwards
    float deltaX, deltaY;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    char* commandName; // owned, zero-terminated UTF-8, or null

    InputEvent() { Init(); }
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent() { Cleanup(); }

    // Type 11, every other field zero (the command name is not freed: call Cleanup first).
    void Init();
    // Frees the command-name text.
    void Cleanup();
    void SetCommandName(const char* name);
};

class InputEventQueue
{
public:
    // Keeps a copy of the event; type 11 is dropped.
    void QueueEvent(const InputEvent& event);
    int GetEventCount() const { return (int)m_Events.size(); }
    const InputEvent& GetEvent(int index) const { return m_Events[index]; }
    // Removes and returns the oldest event; false when empty.
    bool PopEvent(InputEvent& out);
    void Clear() { m_Events.clear(); m_Read = 0; }

private:
    std::vector<InputEvent> m_Events;
    size_t m_Read = 0;
};

InputEventQueue& GetInputEventQueue();
