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

Semaphore::Semaphore()
{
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
