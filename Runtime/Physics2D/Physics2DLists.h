#pragma once

// The intrusive circular lists of the 2D manager: a head lives in the manager, each rigidbody
// carries its links. Appending inserts before the head (lists keep insertion order); appending a
// linked node unlinks it first.

template<class T>
struct Physics2DListNode
{
    Physics2DListNode* prev = nullptr;
    Physics2DListNode* next = nullptr;
    T* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (!next)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template<class T>
class Physics2DList
{
public:
    Physics2DList() { m_Head.prev = m_Head.next = &m_Head; }
    ~Physics2DList() { Clear(); }
    Physics2DList(const Physics2DList&) = delete;
    Physics2DList& operator=(const Physics2DList&) = delete;

    bool Empty() const { return m_Head.next == &m_Head; }
    void Append(Physics2DListNode<T>& node)
    {
        node.Unlink();
        node.prev = m_Head.prev;
        node.next = &m_Head;
        m_Head.prev->next = &node;
        m_Head.prev = &node;
    }
    // Unlinks every node.
    void Clear()
    {
        while (!Empty())
            m_Head.next->Unlink();
    }
    size_t Size() const
    {
        size_t n = 0;
        for (const Physics2DListNode<T>* i = m_Head.next; i != &m_Head; i = i->next)
            ++n;
        return n;
    }
    // Calls f(T&) for each owner in order; f may unlink the current node.
    template<class F>
    void ForEach(F&& f)
    {
        for (Physics2DListNode<T>* i = m_Head.next; i != &m_Head;)
        {
            Physics2DListNode<T>* next = i->next;
            f(*i->owner);
            i = next;
        }
    }
    const Physics2DListNode<T>* Head() const { return &m_Head; }

private:
    Physics2DListNode<T> m_Head;
};
