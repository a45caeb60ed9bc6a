#pragma once
// Controls that tests use to steer the kit: make a named call fail once or always, rename every
// identifier at the next push, count calls, and hold a named call at a latch until released.
// Call names are the kit's function names without the "ProcKit" prefix ("LinkerPushPackage").
#include <cstdint>

enum class ProcKitFailMode { Never, Once, Always };

void ProcKitTestControlsReset();
void ProcKitTestControlsFail(const char* call, ProcKitFailMode mode);
// The named call passes `passing` more times, then fails once.
void ProcKitTestControlsFailAt(const char* call, uint32_t passing);
void ProcKitTestControlsRenameAtNextPush();
uint32_t ProcKitTestControlsCallCount(const char* call);
// The next time the named call reaches its latch it waits there until released.
void ProcKitTestControlsArmLatch(const char* call);
// Blocks until a call is waiting at the armed latch.
void ProcKitTestControlsWaitUntilHeld();
void ProcKitTestControlsReleaseLatch();

// Used by the kit's calls: counts the call and answers true when it is to fail.
bool ProcKitTestControlsEnter(const char* call);
bool ProcKitTestControlsTakeRenameAtPush();
void ProcKitTestControlsLatch(const char* call);
