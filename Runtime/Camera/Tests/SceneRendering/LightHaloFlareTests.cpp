// The halo and flare of a light: registered from its settings and the render settings' strengths,
// refreshed when those change, deleted when the light is disabled.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"

namespace
{
const bool s_LightHaloClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

class LightHaloFlareTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        GetFlareManager().Clear();
        manager = static_cast<HaloManager*>(Object::Produce(ClassID::HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::HaloManager, manager);
    }
    void TearDown() override
    {
        LightingTest::TearDown();
        SetManagerPtrInContext(ManagerSlot::HaloManager, nullptr);
        DeleteObjectLocked(manager);
        GetFlareManager().Clear();
    }
    HaloManager* manager = nullptr;
};
} // namespace

TEST_F(LightHaloFlareTest, ALightsHaloFollowsItsColourRangeAndTheHaloStrength)
{
    renderSettings->SetHaloStrength(0.5f);
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    light->SetIntensity(0.8f);
    light->SetRange(6.0f);
    EXPECT_TRUE(manager->GetHalos().empty()) << "no halo unless asked";
    light->SetDrawHalo(true);
    ASSERT_EQ(1u, manager->GetHalos().size());
    const HaloRecord* record = &manager->GetHalos()[0];
    // k = strength 0.5 x intensity 0.8 x alpha 1 = 0.4.
    EXPECT_EQ(102, record->color.r);
    EXPECT_EQ(51, record->color.g);
    EXPECT_EQ(26, record->color.b);
    EXPECT_EQ(102, record->color.a);
    EXPECT_FLOAT_EQ(3.0f, record->size);
    EXPECT_EQ(Vector3f(1, 2, 3), record->position);

    // The render settings' strength re-registers every light's halo.
    renderSettings->SetHaloStrength(1.0f);
    ASSERT_EQ(1u, manager->GetHalos().size());
    record = &manager->GetHalos()[0];
    EXPECT_FLOAT_EQ(6.0f, record->size);
    EXPECT_EQ(204, record->color.r);

    light->SetEnabled(false);
    EXPECT_TRUE(manager->GetHalos().empty());
    EXPECT_EQ(0, light->GetHaloHandle());
}

TEST_F(LightHaloFlareTest, ALightsFlareUsesTheFlareSettingsAndIsRemovedWhenDisabled)
{
    Flare* asset = static_cast<Flare*>(Object::Produce(ClassID::Flare, 0, kMemBaseObject, kCreateObjectDefault));
    asset->Reset();
    renderSettings->SetFlareStrength(0.75f);
    renderSettings->SetFlareFadeSpeed(5.0f);
    Light* light = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(0, 90, 0));
    EXPECT_EQ(-1, light->GetFlareHandle());
    light->SetFlare(PPtr<LightFlareAsset>(asset->GetInstanceID()));
    ASSERT_EQ(0, light->GetFlareHandle());
    const FlareEntry& entry = GetFlareManager().GetEntries()[0];
    EXPECT_TRUE(entry.used);
    EXPECT_TRUE(entry.directional);
    EXPECT_NEAR(1.0f, entry.position.x, 1e-5f) << "the forward axis of a light turned 90 degrees about y";
    EXPECT_FLOAT_EQ(0.75f, entry.brightness);
    EXPECT_FLOAT_EQ(5.0f, entry.fadeSpeed);
    EXPECT_EQ(6u, entry.ignoreLayers);
    EXPECT_EQ(asset, entry.flare.Get());
    renderSettings->SetFlareStrength(0.25f);
    EXPECT_FLOAT_EQ(0.25f, GetFlareManager().GetEntries()[0].brightness);
    light->SetEnabled(false);
    EXPECT_FALSE(GetFlareManager().GetEntries()[0].used);
    EXPECT_EQ(-1, light->GetFlareHandle());
    DeleteObjectLocked(asset);
}
