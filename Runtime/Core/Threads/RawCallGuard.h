#pragma once

// The debug guard of raw internal calls: while a thread runs inside one, code that may block,
// lock, log, load or reach managed code checks that it is not reached and aborts naming the call.
// Release builds compile the guard away.

#ifndef NDEBUG
// The name of the raw call the thread is inside (null when none); the internal-call thunks set it.
const char*& RawCallNameOfThisThread();
void CheckNotInsideRawCall(const char* what);
#else
inline void CheckNotInsideRawCall(const char*) {}
#endif
