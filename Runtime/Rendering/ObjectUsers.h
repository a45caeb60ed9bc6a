#pragma once

// Transient users of an asset (the intermediate renderers drawing a mesh): each links its user
// node into the asset's user list and is told through its own operations when the asset changes
// or goes away. Main thread only.

#include "Runtime/Objects/ObjectListNode.h"

class ObjectUser
{
public:
    ObjectUser() : m_UserNode(this) {}
    virtual ~ObjectUser() {}
    // The used asset is being destroyed.
    virtual void OnAssetDeleted() = 0;
    // The used asset's bounds or geometry changed.
    virtual void OnAssetBoundsChanged() {}

    ObjectListNode<ObjectUser>& GetUserNode() { return m_UserNode; }

private:
    ObjectListNode<ObjectUser> m_UserNode;
};

// The anchor of an asset's user list.
typedef ObjectListNode<ObjectUser> ObjectUserList;

enum ObjectUserNotification
{
    kObjectUserAssetDeleted = 0,
    kObjectUserBoundsChanged = 1
};

namespace ObjectUsers
{
// Kind 0 calls every user's OnAssetDeleted, kind 1 its OnAssetBoundsChanged; other kinds nothing.
// A user may unlink itself meanwhile.
void SendNotification(ObjectUserList& userList, int kind);
}
