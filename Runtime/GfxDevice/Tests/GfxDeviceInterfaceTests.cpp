#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include <gtest/gtest.h>
TEST(GfxDeviceInterface, Placeholder) { GfxDeviceRecording d; EXPECT_EQ(kGfxRendererNull, d.GetRenderer()); }
