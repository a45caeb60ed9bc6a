#include "Runtime/Player/InputEvent.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"

#include <cstring>
#include <new>

namespace
{
char* CopyCommandName(const char* name)
{
    if (!name)
        return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(VOREL_MALLOC(kMemInput, size));
    std::memcpy(copy, name, size);
    return copy;
}

InputEventQueue* s_InputEventQueue = nullptr;

void CreateInputEventQueue()
{
    if (!s_InputEventQueue)
        s_InputEventQueue = new (VOREL_MALLOC(kMemInput, sizeof(InputEventQueue))) InputEventQueue();
}

void DestroyInputEventQueue()
{
    if (!s_InputEventQueue)
        return;
    s_InputEventQueue->~InputEventQueue();
    VOREL_FREE(kMemInput, s_InputEventQueue);
    s_InputEventQueue = nullptr;
}
}

void InputEvent::Init()
{
    m_Type = kIgnore;
    m_MousePosition = Vector2f(0.0f, 0.0f);
    m_Delta = Vector2f(0.0f, 0.0f);
    m_Button = 0;
    m_Modifiers = 0;
    m_Pressure = 0.0f;
    m_ClickCount = 0;
    m_Character = 0;
    m_KeyCode = 0;
    m_CommandName = nullptr;
}

void InputEvent::Cleanup()
{
    if (m_CommandName)
        VOREL_FREE(kMemInput, m_CommandName);
    m_CommandName = nullptr;
}

void InputEvent::CopyConstruct(const InputEvent& source)
{
    m_Type = source.m_Type;
    m_MousePosition = source.m_MousePosition;
    m_Delta = source.m_Delta;
    m_Button = source.m_Button;
    m_Modifiers = source.m_Modifiers;
    m_Pressure = source.m_Pressure;
    m_ClickCount = source.m_ClickCount;
    m_Character = source.m_Character;
    m_KeyCode = source.m_KeyCode;
    m_CommandName = CopyCommandName(source.m_CommandName);
}

void InputEvent::Assign(const InputEvent& source)
{
    if (this == &source)
        return;
    Cleanup();
    CopyConstruct(source);
}

void InputEvent::SetCommandName(const char* name)
{
    char* copy = CopyCommandName(name); // name may be the current one
    Cleanup();
    m_CommandName = copy;
}

void InputEventQueue::QueueEvent(const InputEvent& event)
{
    if (event.m_Type == InputEvent::kIgnore)
        return;
    if (!m_Back || m_BackCount == kBlockSize)
    {
        Block* block = static_cast<Block*>(VOREL_MALLOC(kMemInput, sizeof(Block)));
        block->next = nullptr;
        if (m_Back)
            m_Back->next = block;
        else
        {
            m_Front = block;
            m_FrontIndex = 0;
        }
        m_Back = block;
        m_BackCount = 0;
    }
    new (&m_Back->Slot(m_BackCount)) InputEvent(event);
    ++m_BackCount;
    ++m_Count;
}

void InputEventQueue::FreeFrontBlock()
{
    Block* block = m_Front;
    m_Front = block->next;
    if (!m_Front)
    {
        m_Back = nullptr;
        m_BackCount = 0;
    }
    m_FrontIndex = 0;
    VOREL_FREE(kMemInput, block);
}

bool InputEventQueue::PopEvent(InputEvent& out)
{
    if (m_Count == 0)
        return false;
    InputEvent& front = m_Front->Slot(m_FrontIndex);
    out.Assign(front);
    front.~InputEvent();
    ++m_FrontIndex;
    --m_Count;
    // A block is freed once its last used slot is gone; the last block also when the queue empties.
    const int used = m_Front == m_Back ? m_BackCount : (int)kBlockSize;
    if (m_FrontIndex == used)
        FreeFrontBlock();
    return true;
}

InputEvent& InputEventQueue::GetEvent(int index)
{
    int slot = m_FrontIndex + index;
    Block* block = m_Front;
    while (slot >= kBlockSize)
    {
        block = block->next;
        slot -= kBlockSize;
    }
    return block->Slot(slot);
}

void InputEventQueue::Clear()
{
    while (m_Front)
    {
        const int used = m_Front == m_Back ? m_BackCount : (int)kBlockSize;
        for (int i = m_FrontIndex; i < used; ++i)
            m_Front->Slot(i).~InputEvent();
        FreeFrontBlock();
    }
    m_Count = 0;
}

InputEventQueue& GetInputEventQueue()
{
    CreateInputEventQueue();
    return *s_InputEventQueue;
}

void RegisterInputEventQueueCallbacks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddStaticInitCleanupCallbacks(&CreateInputEventQueue, &DestroyInputEventQueue);
}

void ClearInputEventQueue()
{
    if (s_InputEventQueue)
        s_InputEventQueue->Clear();
}
