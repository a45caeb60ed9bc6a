#include "Runtime/Shaders/FastPropertyName.h"
#include <gtest/gtest.h>
TEST(FastPropertyName, Placeholder) { FastPropertyName a("_MainTex"); EXPECT_GE(a.index, 0); }
