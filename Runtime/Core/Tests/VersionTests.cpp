#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Version.h"

TEST(Version, EngineVersionIsTheSerializedFileVersion)
{
    EXPECT_STREQ("4.5.1f3", GetVorelEngineVersion());
    EXPECT_GT(std::strlen(GetVorelBuildVersion()), 0u);
}
