// State copies between components: the destination keeps its own game object.

#include "Tools/SerializedFileWriter/Tests/SerializeTestSupport.h"

#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

TEST(SerializedStateCopy, ComponentCopiesLeaveTheDestinationsGameObject)
{
    GameObject* first = CreateGameObjectWithComponents("First", {"Transform"});
    GameObject* second = CreateGameObjectWithComponents("Second", {"Transform"});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Transform* source = first->QueryComponent<Transform>();
    Transform* destination = second->QueryComponent<Transform>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    source->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));

    LogRecorder log;
    CopySerializedFields(*source, *destination);
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    EXPECT_EQ(destination->GetGameObjectPtr(), second);
    EXPECT_EQ(destination->GetLocalPosition().y, 2.0f);
    EXPECT_EQ(source->GetGameObjectPtr(), first);
    DestroyObjectImmediate(first, false);
    DestroyObjectImmediate(second, false);
}
