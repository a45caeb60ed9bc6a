#pragma once

// The debug guard of raw internal calls: while a thread runs inside one, code that may block,
// lock, log, load or reach managed code checks that it is not reached and aborts naming the call.
// It is on in debug builds and in the sanitizer tree (which defines VOREL_RAW_CALL_GUARD=1, so that
// its hosted script tests run with it); release builds compile it away.

#ifndef VOREL_RAW_CALL_GUARD
#ifdef NDEBUG
#define VOREL_RAW_CALL_GUARD 0
#else
#define VOREL_RAW_CALL_GUARD 1
#endif
#endif

#if VOREL_RAW_CALL_GUARD
// The name of the raw call the thread is inside (null when none); the internal-call thunks set it.
const char*& RawCallNameOfThisThread();
void CheckNotInsideRawCall(const char* what);
#else
inline void CheckNotInsideRawCall(const char*) {}
#endif
