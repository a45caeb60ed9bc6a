#pragma once

// Keyboard records released so far (tests: the finalizer thread only queues its releases, so the
// count moves at the main thread's drain).
int GetKeyboardRecordReleaseCount();
