#include "Runtime/Objects/AsyncOperation.h"

#include "Runtime/Objects/Object.h"

void CallbackRecordInit(AsyncOperation* operation, AsyncOperation::CompletionCallback completion, Object* target,
                        void* userData, AsyncOperation::CleanupCallback cleanup)
{
    operation->m_Completion = completion;
    operation->m_ObjectInstanceID = target ? target->GetInstanceID() : 0;
    operation->m_UserData = userData;
    operation->m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (!m_Completion)
        return;
    CompletionCallback completion = m_Completion;
    m_Completion = nullptr;
    if (m_ObjectInstanceID == 0)
        completion(nullptr, m_UserData);
    else if (Object* target = DereferencePPtr(m_ObjectInstanceID))
        completion(target, m_UserData);
    if (m_Cleanup)
        m_Cleanup(m_UserData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (!m_Completion)
        return;
    m_Completion = nullptr;
    if (m_Cleanup)
        m_Cleanup(m_UserData);
}
