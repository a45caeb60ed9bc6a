#pragma once

// Start-up and shut-down callbacks registered by subsystems before the engine starts, run once by
// the runtime start-up (ascending order value; entries with equal order may run in any order and
// must not depend on each other) and once by the runtime clean-up (shut-down functions in exactly
// the reverse table order). The table holds 40 entries; registering a 41st aborts the process with
// a message on stderr, since a silently lost start-up function would leave a subsystem half set up.
// All calls happen on the main thread, or during static initialisation before any thread starts.

typedef void (*StaticInitCallback)();

class StaticInitCallbackTable
{
public:
    static const int kCapacity = 40;

    constexpr StaticInitCallbackTable() : m_Entries(), m_Count(0), m_Started(0) {}

    // Either function may be null.
    void Add(StaticInitCallback startup, StaticInitCallback shutdown, int order);
    // Sorts by order, then calls each start-up function; entries that a start-up function adds run too.
    void RunStartup();
    // Calls the shut-down functions from the last entry to the first.
    void RunShutdown();
    int GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int order;
        StaticInitCallback startup;
        StaticInitCallback shutdown;
    };
    Entry m_Entries[kCapacity];
    int m_Count;
    int m_Started; // entries whose start-up ran since the last shut-down (a second start-up runs only later ones)
};

// The process-wide table. Constant-initialised, so static initialisers of any file may register.
void AddStaticInitCleanupCallbacks(StaticInitCallback startup, StaticInitCallback shutdown, int order = 0);
void RunStaticInitCallbacks();
void RunStaticCleanupCallbacks();
