#pragma once

// The GameCenter callback queue: completion handlers on any thread append (method name,
// argument) pairs; the player loop delivers at most one per frame on the main thread, so a burst
// of N completions reaches scripts over N frames in queueing order. Method names are fixed texts
// (never freed). The queue is guarded by its own recursive mutex, held while an entry is
// delivered, so a delivered method may queue again on the same thread.

#include <cstddef>

enum { kGameCenterNoArgument = -1000 };

// Invokes the static GameCenterPlatform method; argument kGameCenterNoArgument: without one.
typedef void (*GameCenterCallbackInvoker)(const char* method, int argument);
// Installed by the scripting side at start-up; without one, entries are taken and dropped.
void SetGameCenterCallbackInvoker(GameCenterCallbackInvoker invoker);

void QueueGameCenterCallback(const char* method, int argument);
void QueueGameCenterCallbackNoArg(const char* method);
// Once per frame, main thread.
void ProcessGameCenterCallbacks();
size_t GetGameCenterCallbackQueueLength();
