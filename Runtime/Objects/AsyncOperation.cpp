#include "Runtime/Objects/AsyncOperation.h"

#include "Runtime/Objects/Object.h"

void AsyncOperation::SetCompletionCallback(CompletionCallback completion, int objectInstanceID, void* userData,
                                           CleanupCallback cleanup)
{
    m_Completion = completion;
    m_ObjectInstanceID = objectInstanceID;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletion()
{
    if (!m_Completion)
        return;
    CompletionCallback completion = m_Completion;
    m_Completion = nullptr;
    completion(m_ObjectInstanceID ? DereferencePPtr(m_ObjectInstanceID) : nullptr, m_UserData);
    if (m_Cleanup)
        m_Cleanup(m_UserData);
}
