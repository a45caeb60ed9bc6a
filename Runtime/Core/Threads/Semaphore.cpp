#include "Runtime/Core/Threads/Semaphore.h"

#include <cerrno>
#include "Runtime/Core/Log/LogAssert.h"

namespace
{
void ReportSemaphoreFailure(const char* verb)
{
    const int error = errno;
    VOREL_ERROR(FormatString("Failed to %s a semaphore (errno:%d)\n", verb, error));
}
}

namespace
{
int s_CreationFailureForTests = 0;
}

void SetSemaphoreCreationFailureForTests(int error) { s_CreationFailureForTests = error; }

Semaphore::Semaphore()
{
    if (s_CreationFailureForTests != 0)
    {
        // The semaphore stays a valid one, so that its owner still works; only the report differs.
        sem_init(&m_Semaphore, 0, 0);
        errno = s_CreationFailureForTests;
        ReportSemaphoreFailure("open");
        return;
    }
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportSemaphoreFailure("open");
}

Semaphore::~Semaphore()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close");
}

void Semaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
        {
            ReportSemaphoreFailure("wait on");
            return;
        }
    }
}

void Semaphore::Signal()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to");
}
