#include "Runtime/Objects/Persistence/UserList.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"

#include <algorithm>

void UserList::Reserve(size_t count)
{
    if (count <= m_Capacity)
        return;
    m_Entries = static_cast<Entry*>(VOREL_REALLOC(m_Label, m_Entries, count * sizeof(Entry)));
    m_Capacity = uint32_t(count);
}

int UserList::Append(UserListLinkHead* peer, int index)
{
    if (m_Size == m_Capacity)
        Reserve(m_Capacity == 0 ? 1 : size_t(m_Capacity) * 2);
    m_Entries[m_Size] = Entry{peer, index};
    return int(m_Size++);
}

void UserList::AddUser(UserList& other)
{
    // Self-links are two entries in one list, each pointing at the other.
    const int mine = int(m_Size);
    const int theirs = &other == this ? mine + 1 : int(other.m_Size);
    Append(&other, theirs);
    other.Append(this, mine);
}

void UserList::RemoveEntryAt(int i)
{
    const int last = int(m_Size) - 1;
    if (i < 0 || i > last)
        return;
    if (i != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[i] = moved;
        if (moved.index == -1)
            static_cast<UserListNode*>(moved.peer)->m_Index = i;
        else
            static_cast<UserList*>(moved.peer)->m_Entries[moved.index].index = i;
    }
    --m_Size;
}

void UserList::Clear()
{
    // Unlinking a list peer may move entries of this list when the peer is this list itself:
    // take entries from the back so every visited entry is still in place.
    while (m_Size > 0)
    {
        const int position = int(m_Size) - 1;
        const Entry entry = m_Entries[position];
        --m_Size;
        if (entry.index == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.peer);
            node->m_Target = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.peer)->RemoveEntryAt(entry.index);
    }
    VOREL_FREE(m_Label, m_Entries);
    m_Entries = nullptr;
    m_Capacity = 0;
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    for (size_t i = m_Size; i > 0; --i)
    {
        // A receiver may have unlinked itself and others: stay inside the current size.
        const size_t position = std::min(i, size_t(m_Size));
        if (position == 0)
            break;
        i = position;
        MessageData data;
        SendMessageToObject(*m_Entries[position - 1].peer->owner, message, data);
    }
}

void UserListNode::SetTarget(UserList& target)
{
    Clear();
    m_Target = &target;
    m_Index = target.Append(this, -1);
}

void UserListNode::Clear()
{
    if (m_Target)
        m_Target->RemoveEntryAt(m_Index);
    m_Target = nullptr;
    m_Index = -1;
}
