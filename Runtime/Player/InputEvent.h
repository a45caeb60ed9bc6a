#pragma once

// The GUI's input event record and the one process-wide queue the platform layer fills during the
// frame (mouse events derived from touches). The GUI reads the queued events by index, scripts pop
// them from the front, and the player loop empties the queue at the end of every frame. Main
// thread only.

#include "Runtime/Core/Math/Vector2.h"

#include <cstdint>

struct InputEvent
{
    enum : int
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5, // filtered with the keyboard and scroll types
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9, // hidden outside the clip like mouse down and up
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kDragExited = 15, // sent to the window under the mouse
        kContextClick = 16
    };

    int m_Type;
    Vector2f m_MousePosition; // y grows downwards; GUI code sees it in the current clip's space
    Vector2f m_Delta;         // movement since the previous event, or the scroll amount of type 6
    int m_Button;
    int m_Modifiers; // bit 0: shift
    float m_Pressure;
    int m_ClickCount;
    uint16_t m_Character;
    uint16_t m_KeyCode;
    char* m_CommandName; // owned, NUL-terminated, label "Input"; null = none

    InputEvent() { Init(); }
    InputEvent(const InputEvent& other) { CopyConstruct(other); }
    InputEvent& operator=(const InputEvent& other)
    {
        Assign(other);
        return *this;
    }
    ~InputEvent() { Cleanup(); }

    // Type 11, every other field zero, no command name (an old one is not freed: Cleanup first).
    void Init();
    // Frees the command name.
    void Cleanup();
    // Every field of source, with a copy of its command name (or none); the old name is not freed.
    void CopyConstruct(const InputEvent& source);
    // As CopyConstruct, freeing the old command name first. Assigning an event to itself keeps it.
    void Assign(const InputEvent& source);
    // Replaces the command name with a copy (null: none).
    void SetCommandName(const char* name);
};

// A double-ended queue of events in blocks of 11, allocated under "Input" as they are needed and
// freed as soon as they are emptied.
class InputEventQueue
{
public:
    enum { kBlockSize = 11 };

    InputEventQueue() = default;
    InputEventQueue(const InputEventQueue&) = delete;
    InputEventQueue& operator=(const InputEventQueue&) = delete;
    ~InputEventQueue() { Clear(); }

    // Appends a copy; an event of type 11 (ignore) is dropped.
    void QueueEvent(const InputEvent& event);
    // False when empty; else assigns the oldest event to out, removes it and answers true.
    bool PopEvent(InputEvent& out);
    int GetCount() const { return m_Count; }
    // The event at index (0 = oldest); index must be below GetCount().
    InputEvent& GetEvent(int index);
    const InputEvent& GetEvent(int index) const { return const_cast<InputEventQueue*>(this)->GetEvent(index); }
    // Removes every event, freeing their command names and every block.
    void Clear();

private:
    // Raw slots: an event is constructed when queued and destroyed when popped or cleared.
    struct Block
    {
        alignas(InputEvent) unsigned char storage[sizeof(InputEvent) * kBlockSize];
        Block* next;
        InputEvent& Slot(int i) { return reinterpret_cast<InputEvent*>(storage)[i]; }
    };
    void FreeFrontBlock();

    Block* m_Front = nullptr; // oldest block; m_FrontIndex is its first live slot
    Block* m_Back = nullptr;  // newest block; m_BackCount slots of it are used
    int m_FrontIndex = 0;
    int m_BackCount = 0;
    int m_Count = 0;
};

// The global queue: made by the start-up callback that RegisterInputEventQueueCallbacks adds, freed
// by its shut-down callback. Code that runs without the start-up (tests, tools) gets it made on
// first use.
InputEventQueue& GetInputEventQueue();
// Adds the queue's start-up and shut-down pair to the static callbacks; once per process.
void RegisterInputEventQueueCallbacks();
// The player loop's end-of-frame step: Clear on the global queue (nothing when it does not exist).
void ClearInputEventQueue();
