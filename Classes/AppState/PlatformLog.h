#pragma once

// The platform's system log: standard error, each line prefixed with the date, time, process name
// and "[pid:tid] ". Any thread.

#include <cstdarg>

// Writes like the platform's system log. Returns 0: the line does not reach standard output as well.
int LogToNSLog(int logType, const char* format, va_list args);
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
