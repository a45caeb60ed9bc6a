#pragma once

// The rights a script may ask the user to grant (bit 2 gates the microphone). Every right starts
// out granted; a request for one outside the granted set stays pending, with an operation that
// scripts wait on and a hidden dialog game object that the GUI pass shows, until the script side
// replies. At most one request is pending. Main thread only (script calls and the GUI pass).

#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/PPtr.h"

class Component;
class GameObject;

enum UserAuthorization : int
{
    kUserAuthorizationWebCam = 1,
    kUserAuthorizationMicrophone = 2
};

class UserAuthorizationManager
{
public:
    UserAuthorizationManager();
    // Releases the pending operation's reference.
    ~UserAuthorizationManager();

    // The operation to wait on; the caller owns its creation reference. An already-done operation
    // when every bit is granted, or (with an error) when a request is pending.
    AsyncOperation* RequestUserAuthorization(int rights);
    // With granted, the requested bits join the granted set; the request ends and its operation
    // completes. remember is accepted and not used.
    void ReplyToUserAuthorizationRequest(bool granted, bool remember);
    bool HasUserAuthorization(int rights) const { return (m_GrantedRights & rights) == rights; }
    // The requested rights of the pending request; 0 when none.
    int GetUserAuthorizationRequestMode() const { return m_RequestedRights; }
    int GetGrantedRights() const { return m_GrantedRights; }
    // Replaces the granted set (a device whose permission was withdrawn; tests start from none).
    void SetGrantedRights(int rights) { m_GrantedRights = rights; }

    // Called at the start of each GUI event pass: creates the dialog object while a request is
    // pending, destroys it once none is; its script component, or null.
    Component* CreateUserAuthorizationDialog();
    GameObject* GetDialogObject() const;

private:
    int m_GrantedRights;
    int m_RequestedRights;
    AsyncOperation* m_Operation;
    PPtr<GameObject> m_DialogObject;
};

UserAuthorizationManager& GetUserAuthorizationManager();

// Pending while the manager has a request; progress 0.
class UserAuthorizationManagerOperation : public AsyncOperation
{
public:
    explicit UserAuthorizationManagerOperation(const UserAuthorizationManager& manager) : m_Manager(manager) {}
    bool IsDone() override { return m_Manager.GetUserAuthorizationRequestMode() == 0; }
    float GetProgress() override { return 0.0f; }

private:
    const UserAuthorizationManager& m_Manager;
};

// Always done; for requests that need no answer.
class UserAuthorizationManagerErrorOperation : public AsyncOperation
{
public:
    bool IsDone() override { return true; }
    float GetProgress() override { return 0.0f; }
};
