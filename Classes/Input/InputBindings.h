#pragma once

// Test seam of the input script calls: a function run by GetTouch between reading the touch count
// and copying the touch (a test empties the slots there). Empty by default.

typedef void (*TouchCopyTestHook)();
void SetTouchCopyTestHook(TouchCopyTestHook hook);
