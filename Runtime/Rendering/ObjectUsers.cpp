#include "Runtime/Rendering/ObjectUsers.h"

void ObjectUsers::SendNotification(ObjectUserList& userList, int kind)
{
    if (kind != kObjectUserAssetDeleted && kind != kObjectUserBoundsChanged)
        return;
    for (ObjectListNode<ObjectUser>* node = userList.First(); node != &userList;)
    {
        ObjectListNode<ObjectUser>* next = node->Next();
        ObjectUser* user = node->GetOwner();
        if (kind == kObjectUserAssetDeleted)
            user->OnAssetDeleted();
        else
            user->OnAssetBoundsChanged();
        node = next;
    }
}
