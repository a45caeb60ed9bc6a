#pragma once

// A node of a circular intrusive list whose owner embeds it: joining and leaving are constant time
// and allocate nothing. A list is a sentinel node (owner null) linked to itself when empty. Used by
// the lists of active game objects and the behaviour update queues. Main thread only.

template<class T>
class ObjectListNode
{
public:
    explicit ObjectListNode(T* owner = nullptr) : m_Prev(this), m_Next(this), m_Owner(owner) {}
    ~ObjectListNode() { Unlink(); }
    ObjectListNode(const ObjectListNode&) = delete;
    ObjectListNode& operator=(const ObjectListNode&) = delete;

    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    bool IsInList() const { return m_Next != this; }
    ObjectListNode* Next() const { return m_Next; }
    ObjectListNode* Prev() const { return m_Prev; }

    void Unlink()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }
    // Links this node before the node 'position' (for a sentinel: at the end of its list).
    void InsertBefore(ObjectListNode& position)
    {
        Unlink();
        m_Prev = position.m_Prev;
        m_Next = &position;
        m_Prev->m_Next = this;
        position.m_Prev = this;
    }

    // Sentinel operations.
    bool IsEmpty() const { return m_Next == this; }
    ObjectListNode* First() const { return m_Next; }
    void PushBack(ObjectListNode& node) { node.InsertBefore(*this); }
    // Moves every node of the other list to the end of this one, keeping their order.
    void SpliceBack(ObjectListNode& other)
    {
        if (other.IsEmpty())
            return;
        ObjectListNode* first = other.m_Next;
        ObjectListNode* last = other.m_Prev;
        other.m_Prev = other.m_Next = &other;
        first->m_Prev = m_Prev;
        m_Prev->m_Next = first;
        last->m_Next = this;
        m_Prev = last;
    }

private:
    ObjectListNode* m_Prev;
    ObjectListNode* m_Next;
    T* m_Owner;
};
