// The registry of renamed serialized fields: look-up per class and old name, replacement.

#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"

#include <gtest/gtest.h>

TEST(SerializedFieldRenames, AnswersTheNewNameOfTheClassAndOldName)
{
    RegisterSerializedFieldRename("RenameTestA", "oldWidth", "width");
    RegisterSerializedFieldRename("RenameTestA", "oldHeight", "height");
    RegisterSerializedFieldRename("RenameTestB", "oldWidth", "breadth");
    EXPECT_STREQ(GetSerializedFieldRename("RenameTestA", "oldWidth"), "width");
    EXPECT_STREQ(GetSerializedFieldRename("RenameTestA", "oldHeight"), "height");
    EXPECT_STREQ(GetSerializedFieldRename("RenameTestB", "oldWidth"), "breadth");
    EXPECT_EQ(GetSerializedFieldRename("RenameTestB", "oldHeight"), nullptr);
    EXPECT_EQ(GetSerializedFieldRename("RenameTestC", "oldWidth"), nullptr);
    EXPECT_EQ(GetSerializedFieldRename("RenameTestA", "width"), nullptr);
}

TEST(SerializedFieldRenames, RegisteringAgainReplacesTheNewName)
{
    RegisterSerializedFieldRename("RenameTestD", "old", "first");
    RegisterSerializedFieldRename("RenameTestD", "old", "second");
    EXPECT_STREQ(GetSerializedFieldRename("RenameTestD", "old"), "second");
}
