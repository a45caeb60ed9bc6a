// User authorization requests: rights already granted, a pending request with its dialog object and
// operation, a second request while one is pending, and replies.

#include "Runtime/Objects/Components/UserAuthorization.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
int s_Completions = 0;
void CountCompletion(Object*, void*) { ++s_Completions; }

struct ScopedOperation
{
    explicit ScopedOperation(AsyncOperation* op) : operation(op) {}
    ~ScopedOperation() { ThreadSharedObjectRelease(operation); }
    AsyncOperation* operation;
};

class UserAuthorizationTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Completions = 0; }
    void TearDown() override
    {
        // Nothing pending: the next GUI pass removes the dialog.
        m_Manager.ReplyToUserAuthorizationRequest(false, false);
        m_Manager.CreateUserAuthorizationDialog();
    }
    UserAuthorizationManager m_Manager;
};
}

TEST_F(UserAuthorizationTest, ARequestForGrantedRightsIsDoneAtOnceAndShowsNoDialog)
{
    ScopedOperation op(m_Manager.RequestUserAuthorization(kUserAuthorizationMicrophone));
    EXPECT_TRUE(op.operation->IsDone());
    EXPECT_EQ(op.operation->GetProgress(), 0.0f);
    EXPECT_EQ(op.operation->GetRefCount(), 1);
    EXPECT_EQ(m_Manager.GetUserAuthorizationRequestMode(), 0);
    EXPECT_EQ(m_Manager.CreateUserAuthorizationDialog(), nullptr);
    EXPECT_EQ(m_Manager.GetDialogObject(), nullptr);
    EXPECT_TRUE(m_Manager.HasUserAuthorization(kUserAuthorizationWebCam | kUserAuthorizationMicrophone));
}

TEST_F(UserAuthorizationTest, ARefusedRequestCompletesAndItsDialogGoesAtTheFollowingPass)
{
    ScopedOperation op(m_Manager.RequestUserAuthorization(4));
    EXPECT_FALSE(op.operation->IsDone());
    EXPECT_EQ(op.operation->GetRefCount(), 2);  // the caller's and the manager's
    CallbackRecordInit(op.operation, &CountCompletion, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Manager.GetUserAuthorizationRequestMode(), 4);

    {
        LogRecorder log;  // no script class for the dialog in this executable
        m_Manager.CreateUserAuthorizationDialog();
    }
    GameObject* dialog = m_Manager.GetDialogObject();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetHideFlags(), 1);
    EXPECT_TRUE(dialog->IsActiveInHierarchy());
    EXPECT_NE(dialog->GetTransformPtr(), nullptr);
    const int dialogID = dialog->GetInstanceID();
    m_Manager.CreateUserAuthorizationDialog();
    EXPECT_EQ(m_Manager.GetDialogObject(), dialog);  // one dialog per request

    m_Manager.ReplyToUserAuthorizationRequest(false, true);
    EXPECT_TRUE(op.operation->IsDone());
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(op.operation->GetRefCount(), 1);
    EXPECT_FALSE(m_Manager.HasUserAuthorization(4));
    EXPECT_EQ(m_Manager.GetGrantedRights(), 3);

    EXPECT_EQ(m_Manager.CreateUserAuthorizationDialog(), nullptr);
    EXPECT_EQ(m_Manager.GetDialogObject(), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLock(dialogID), nullptr);
}

TEST_F(UserAuthorizationTest, AGrantedReplyAddsTheRequestedRights)
{
    ScopedOperation op(m_Manager.RequestUserAuthorization(8 | kUserAuthorizationMicrophone));
    m_Manager.ReplyToUserAuthorizationRequest(true, false);
    EXPECT_TRUE(m_Manager.HasUserAuthorization(8));
    EXPECT_EQ(m_Manager.GetGrantedRights(), 8 | 3);
    EXPECT_TRUE(op.operation->IsDone());
}

TEST_F(UserAuthorizationTest, ASecondRequestWhileOneIsPendingGetsADoneOperationAndAnError)
{
    ScopedOperation first(m_Manager.RequestUserAuthorization(4));
    LogRecorder log;
    ScopedOperation second(m_Manager.RequestUserAuthorization(16));
    EXPECT_TRUE(log.Contains("A RequestUserAuthorization is already pending."));
    EXPECT_TRUE(second.operation->IsDone());
    EXPECT_EQ(m_Manager.GetUserAuthorizationRequestMode(), 4);
    EXPECT_FALSE(first.operation->IsDone());
}

TEST_F(UserAuthorizationTest, AReplyWithNothingPendingOnlyClearsTheRequest)
{
    m_Manager.ReplyToUserAuthorizationRequest(true, false);
    EXPECT_EQ(m_Manager.GetGrantedRights(), 3);
    EXPECT_EQ(m_Manager.GetUserAuthorizationRequestMode(), 0);
}

TEST(AsyncOperation, CompletionRunsOnceThenItsCleanup)
{
    struct Operation : AsyncOperation
    {
        bool IsDone() override { return true; }
        float GetProgress() override { return 1.0f; }
    };
    static int cleanups;
    cleanups = 0;
    s_Completions = 0;
    Operation* operation = new Operation();
    CallbackRecordInit(operation, &CountCompletion, nullptr, operation, [](void*) { ++cleanups; });
    operation->InvokeCompletionCallback();
    operation->InvokeCompletionCallback();
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(cleanups, 1);
    ThreadSharedObjectRetain(operation);
    EXPECT_EQ(operation->GetRefCount(), 2);
    ThreadSharedObjectRelease(operation);
    ThreadSharedObjectRelease(operation);  // deletes
}
