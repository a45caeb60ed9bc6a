#pragma once

// Counting semaphore (initial count 0, waiters woken in arrival order) over POSIX semaphores.
// Failures are logged as errors and the operation counts as done.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Blocks until the count is above 0, then decrements it; interrupted waits resume.
    void WaitForSignal();
    void Signal();

private:
    sem_t m_Semaphore;
};

// Tests: while error is not 0, creating a semaphore fails with that error number (and logs it).
void SetSemaphoreCreationFailureForTests(int error);
