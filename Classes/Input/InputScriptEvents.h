#pragma once

// The input script's touch and sensor events: "touch <began|moved|ended|cancelled> <id> <x> <y>
// [tap <n>]" (main-window points), "touch reuse <old id> <new id>", "touch-drop <id>" (the
// platform forgets a touch without an end), "accel <x> <y> <z> [<timestamp>]", and the location
// manager's delegate calls "location <lat> <lon> <alt> <hacc> <vacc>", "heading <magnetic> <true>
// <x> <y> <z>" and "location-fail". Touch events
// of one tick are held and delivered at the frame's input step, consecutive events of one phase
// and view as one batch, to the view under the point where the touch began; samples go to the
// motion manager's queue thread. Main thread.

void RegisterInputHostEvents();

// The same steps the script events take (tests drive them directly).
void QueueHostTouchEvent(int phase, long id, float x, float y, int tapCount);
void QueueHostTouchReuse(long oldId, long newId);
void DropHostTouch(long id);
void FlushHostTouchEvents();
void ResetHostTouchState();
// The window touches are hit-tested in; null: the application's main window (tests set their own).
class UIView;
void SetHostTouchWindow(UIView* window);
