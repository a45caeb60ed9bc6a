#include "Runtime/Core/Utilities/StaticInitCallbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void StaticInitCallbackTable::Add(StaticInitCallback startup, StaticInitCallback shutdown, int order)
{
    if (m_Count >= kCapacity)
    {
        // Registrations happen in static initialisers, before logging exists: report on stderr.
        fprintf(stderr, "Too many start-up callbacks: the table holds %d entries; raise its capacity.\n", kCapacity);
        fflush(stderr);
        abort();
    }
    m_Entries[m_Count].order = order;
    m_Entries[m_Count].startup = startup;
    m_Entries[m_Count].shutdown = shutdown;
    ++m_Count;
}

void StaticInitCallbackTable::RunStartup()
{
    if (m_Started >= m_Count)
        return;
    // A second start-up (a host that brings up one more module) runs only the entries added since
    // the first: running the others again would create their tables a second time.
    std::stable_sort(m_Entries + m_Started, m_Entries + m_Count,
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    // A start-up function may register further entries; the count is re-read so they run too.
    for (int i = m_Started; i < m_Count; ++i)
    {
        m_Started = i + 1;
        if (m_Entries[i].startup)
            m_Entries[i].startup();
    }
}

void StaticInitCallbackTable::RunShutdown()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].shutdown)
            m_Entries[i].shutdown();
    }
    m_Started = 0;
}

namespace
{
StaticInitCallbackTable gStaticInitCallbacks;
}

void AddStaticInitCleanupCallbacks(StaticInitCallback startup, StaticInitCallback shutdown, int order)
{
    gStaticInitCallbacks.Add(startup, shutdown, order);
}

void RunStaticInitCallbacks()
{
    gStaticInitCallbacks.RunStartup();
}

void RunStaticCleanupCallbacks()
{
    gStaticInitCallbacks.RunShutdown();
}
