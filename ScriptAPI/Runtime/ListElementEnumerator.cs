using System;
using System.Collections;
using System.Collections.Generic;

// Walks a class-library list by index without a modification check, so elements added during the
// walk are reached. Used for the text-layout value types.
public class ListElementEnumerator<T> : IEnumerator<T>
{
    private const int kBeforeStart = 0;
    private const int kWalking = 1;
    private const int kFinished = 2;

    private readonly List<T> m_List;
    private int m_Index;
    private int m_State;
    private T m_Current;

    public ListElementEnumerator(List<T> list)
    {
        m_List = list;
        m_Index = -1;
        m_State = kBeforeStart;
    }

    public T Current
    {
        get { return m_Current; }
    }

    object IEnumerator.Current
    {
        get { return m_Current; }
    }

    public bool MoveNext()
    {
        if (m_State == kFinished)
            return false;
        if (m_State == kBeforeStart)
        {
            m_State = kWalking;
            m_Index = 0;
        }
        else
        {
            m_Index++;
        }
        if (m_Index < m_List.Count)
        {
            m_Current = m_List[m_Index];
            return true;
        }
        m_State = kFinished;
        return false;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }

    public void Dispose()
    {
        m_State = kFinished;
    }
}
