#pragma once

// Two-sided dependency links between objects (an asset and the objects that use it): either side
// removes a link in constant time, and the owner of a list can broadcast a message to every linked
// object. Owners clear their lists and nodes in their destructors, so no link outlives an object.
// Main thread only.

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class Object;
struct MessageIdentifier;

// Both link kinds begin with the owner pointer, so a peer's owner is read the same way for either.
struct UserListLinkHead
{
    Object* owner;
};

class UserList;

// A single link held by an object that depends on exactly one other object.
class UserListNode : private UserListLinkHead
{
public:
    explicit UserListNode(Object& owner) : UserListLinkHead{&owner}, m_Target(nullptr), m_Index(-1) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // Unlinks from the old target (when any), then links into target.
    void SetTarget(UserList& target);
    void Clear();

    Object* GetOwner() const { return owner; }
    UserList* GetTarget() const { return m_Target; }
    int GetIndex() const { return m_Index; }

private:
    friend class UserList;
    UserList* m_Target;
    int m_Index;
};

class UserList : private UserListLinkHead
{
public:
    // One link: the other side (a list, or a node when index is -1) and, for a list, the position
    // of the matching back-link in it.
    struct Entry
    {
        UserListLinkHead* peer;
        int index;
    };

    explicit UserList(Object& owner, MemoryLabel label = kMemDefault)
        : UserListLinkHead{&owner}, m_Entries(nullptr), m_Size(0), m_Capacity(0), m_Label(label)
    {
    }
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Links this list and other both ways.
    void AddUser(UserList& other);
    // Unlinks every peer, then frees the entries.
    void Clear();
    // Sends the message without data to every peer's owner, last link first; a receiver may
    // unlink itself (or others) meanwhile.
    void SendMessage(const MessageIdentifier& message);
    void Reserve(size_t count);
    // Moves the last entry into position i and repairs its back-link.
    void RemoveEntryAt(int i);

    Object* GetOwner() const { return owner; }
    size_t GetSize() const { return m_Size; }
    const Entry& GetEntry(size_t i) const { return m_Entries[i]; }
    // The owner of the peer at position i.
    Object* GetPeerOwner(size_t i) const { return m_Entries[i].peer->owner; }

private:
    friend class UserListNode;
    // Appends an entry and returns its position.
    int Append(UserListLinkHead* peer, int index);

    Entry* m_Entries;
    uint32_t m_Size;
    uint32_t m_Capacity;
    MemoryLabel m_Label;
};
