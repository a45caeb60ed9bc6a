#pragma once

// A recording fake of everything the player loop reaches outside the player: every row of
// PlayerLoopHooks, every PlayerLoopCallbacks slot and the audio module. Each call appends one entry
// to a single log ("Name" or "Name(arg,arg)", booleans as 0/1) and answers from a per-test table:
// queued answers first, then a steady answer, else the row's empty answer. Tests may also attach an
// action to any entry name (run after the entry is logged, before the answer). Main thread only.

#include "Runtime/Core/Math/Vector2.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace RecordingPlayerHooks
{
// Fills every row and slot with its recording function, installs the recording audio module and
// empties the log, the answers and the actions.
void Install();
// Empties every row and slot and removes the audio module (when it is the recording one).
void Uninstall();

std::vector<std::string>& Log();
void ClearLog();
// Appends an entry of the test's own (behaviours, delayed calls, message handlers).
void Append(const std::string& entry);
// The entries, one per line, for readable failure output.
std::string Joined();
size_t Count(const std::string& entry);

// The steady answer of a query row (by row name).
void SetAnswer(const char* row, double value);
void SetAnswer(const char* row, const Vector2f& value);
// Answers taken one per call before the steady answer.
void QueueAnswers(const char* row, std::initializer_list<double> values);
// Removes every answer and action.
void ResetAnswers();

// Runs after every call logged under the entry's name (the row or slot name, or "Audio.<op>").
void SetAction(const char* name, std::function<void()> action);
}

// RAII form for one test: Install on construction, Uninstall on destruction.
class ScopedRecordingPlayerHooks
{
public:
    ScopedRecordingPlayerHooks() { RecordingPlayerHooks::Install(); }
    ~ScopedRecordingPlayerHooks() { RecordingPlayerHooks::Uninstall(); }
    ScopedRecordingPlayerHooks(const ScopedRecordingPlayerHooks&) = delete;
    ScopedRecordingPlayerHooks& operator=(const ScopedRecordingPlayerHooks&) = delete;
};
