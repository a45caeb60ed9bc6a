#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/TexEnv.h"

#include <cstdio>
#include <memory>

namespace
{
// The anisotropy of the last SetTextureParams call in the log.
int LastSentAniso(GfxDeviceRecording& device)
{
    for (auto it = device.Log().rbegin(); it != device.Log().rend(); ++it)
    {
        unsigned id;
        int dim, filter, wrap, aniso;
        if (sscanf(it->c_str(), "SetTextureParams(%u, %d, %d, %d, %d", &id, &dim, &filter, &wrap, &aniso) == 5)
            return aniso;
    }
    return -1;
}

// Restores the global quality state after each test.
class TextureQualityTest : public TextureTest
{
protected:
    void TearDown() override
    {
        Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
        Texture::SetAnisoLimit(1);
        SetUserAnisoLimits(1, 16);
        Texture::SetMasterTextureLimit(0, false);
        TextureTest::TearDown();
    }
};

struct TextureDeleter
{
    void operator()(StandInTexture* texture) const { DeleteStandInTexture(texture); }
};
typedef std::unique_ptr<StandInTexture, TextureDeleter> TexturePtr;
} // namespace

TEST_F(TextureTest, ClassIsRegisteredAbstractUnderNamedObject)
{
    const ClassRecord* record = FindClassRecord(ClassID::Texture);
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->isAbstract);
    EXPECT_TRUE(IsDerivedFrom(ClassID::Texture, ClassID::NamedObject));
    EXPECT_TRUE(IsDerivedFrom(ClassID::Cubemap, ClassID::Texture));
    EXPECT_EQ(nullptr, Object::Produce(ClassID::Texture, 0, kMemTexture, kCreateObjectDefault));
}

TEST_F(TextureTest, IDFromDeviceMapEntryAndUsersGoAtDestruction)
{
    TexturePtr texture(MakeStandInTexture(kTexDim2D));
    ASSERT_NE(nullptr, texture);
    const TextureID id = texture->GetTextureID();
    EXPECT_NE(0u, id);
    EXPECT_EQ(1.0f, texture->GetUVScaleX());
    EXPECT_EQ(1.0f, texture->GetTexelSizeY());
    EXPECT_EQ(1, texture->GetFilterMode());
    EXPECT_EQ(64, texture->GetGLWidth());
    TextureIDMap::Insert(id, texture.get());
    EXPECT_EQ(texture.get(), TextureIDMap::Find(id));

    Tintscript::TexEnv env;
    Texture::AddTexEnvUser(texture.get(), &env);
    EXPECT_EQ(texture.get(), env.m_Texture);
    texture.reset();
    EXPECT_EQ(nullptr, TextureIDMap::Find(id));
    EXPECT_EQ(nullptr, env.m_Texture);
    EXPECT_EQ(0, env.m_TextureUserIndex);
}

TEST_F(TextureTest, SettersApplyOnlyOnChangeAndConsistencyClamps)
{
    TexturePtr texture(MakeStandInTexture(kTexDim2D));
    device.ClearLog();
    texture->SetFilterMode(1);
    texture->SetWrapMode(0);
    texture->SetAnisoLevel(1);
    texture->SetMipMapBias(0.0f);
    EXPECT_EQ(0, device.CountCalls("SetTextureParams"));
    texture->SetWrapMode(1);
    texture->SetFilterMode(2);
    EXPECT_EQ(2, device.CountCalls("SetTextureParams"));
    EXPECT_EQ(FormatString("SetTextureParams(%u, 2, 2, 1, 1, true)", texture->GetTextureID()), device.Log().back());

    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = -3;
    texture->CheckConsistency();
    EXPECT_EQ(2, texture->GetFilterMode());
    EXPECT_EQ(0, texture->GetWrapMode());
}

struct AnisoCase
{
    int mode;
    int filter;
    int requested;
    int sent;
};

class AnisoClamp : public TextureQualityTest, public ::testing::WithParamInterface<AnisoCase>
{
};

TEST_P(AnisoClamp, SentAnisotropy)
{
    const AnisoCase& c = GetParam();
    Texture::SetAnisoLimit(c.mode);
    TexturePtr texture(MakeStandInTexture(kTexDim2D));
    texture->GetSettings().m_FilterMode = c.filter;
    texture->GetSettings().m_Aniso = c.requested;
    texture->ApplySettings();
    EXPECT_EQ(c.sent, LastSentAniso(device));
}

INSTANTIATE_TEST_SUITE_P(Modes, AnisoClamp,
                         ::testing::Values(AnisoCase{1, 1, 0, 1}, AnisoCase{2, 0, 12, 1}, AnisoCase{2, 1, 4, 9},
                                           AnisoCase{2, 1, 12, 12}, AnisoCase{2, 1, 20, 16}, AnisoCase{0, 1, 20, 1},
                                           AnisoCase{1, 1, 20, 16}, AnisoCase{1, 2, 3, 3}));

TEST_F(TextureQualityTest, AnisoModesSetUserLimitsAndReapplyEveryTexture)
{
    TexturePtr a(MakeStandInTexture(kTexDim2D));
    TexturePtr b(MakeStandInTexture(kTexDimCube));
    const int expected[3][2] = {{1, 1}, {1, 16}, {9, 16}};
    for (int mode : {0, 1, 2})
    {
        device.ClearLog();
        Texture::SetAnisoLimit(mode);
        int minimum, maximum;
        GetUserAnisoLimits(minimum, maximum);
        EXPECT_EQ(expected[mode][0], minimum) << mode;
        EXPECT_EQ(expected[mode][1], maximum) << mode;
        EXPECT_EQ(mode, Texture::GetAnisotropicFiltering());
        EXPECT_EQ(2, device.CountCalls("SetTextureParams")) << mode;
    }
    device.ClearLog();
    Texture::SetAnisoLimit(2);
    EXPECT_EQ(0, device.CountCalls("SetTextureParams"));

    // New global limits re-run the current mode.
    Texture::SetGlobalAnisotropicFilteringLimits(4, 8);
    int minimum, maximum;
    GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(4, minimum);
    EXPECT_EQ(8, maximum);
    Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
    GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(9, minimum);
    EXPECT_EQ(16, maximum);
}

TEST_F(TextureQualityTest, UserLimitsOutOfRangeAreReportedAndKept)
{
    LogRecorder log(LogRecorder::kScriptLog);
    SetUserAnisoLimits(0, 17);
    EXPECT_EQ(1, log.CountExact("gUserMinAniso < 1"));
    EXPECT_EQ(1, log.CountExact("gUserMaxAniso > 16"));
    int minimum, maximum;
    GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
    SetUserAnisoLimits(1, 16);
    EXPECT_EQ(2u, log.Messages().size());
}

TEST_F(TextureQualityTest, MasterLimitReloadsOnlyOnChange)
{
    TexturePtr texture(MakeStandInTexture(kTexDim2D));
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_EQ(0, texture->uploads);
    Texture::SetMasterTextureLimit(2, false);
    EXPECT_EQ(2, Texture::GetMasterTextureLimit());
    EXPECT_EQ(0, texture->uploads);
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());
    EXPECT_EQ(1, texture->unloads);
    EXPECT_EQ(1, texture->uploads);
}

TEST_F(TextureTest, UserListRemovalKeepsBackIndices)
{
    TexturePtr texture(MakeStandInTexture(kTexDim2D));
    Tintscript::TexEnv envs[3];
    for (Tintscript::TexEnv& env : envs)
        Texture::AddTexEnvUser(texture.get(), &env);
    EXPECT_EQ(2, envs[2].m_TextureUserIndex);

    // The first slot takes the last user; removing the last user moves it onto itself.
    Texture::RemoveTexEnvUser(texture.get(), &envs[0], 0);
    ASSERT_EQ(2u, texture->GetTexEnvUserCount());
    EXPECT_EQ(&envs[2], texture->GetTexEnvUser(0));
    EXPECT_EQ(0, envs[2].m_TextureUserIndex);
    EXPECT_EQ(nullptr, envs[0].m_Texture);
    Texture::RemoveTexEnvUser(texture.get(), &envs[1], 1);
    ASSERT_EQ(1u, texture->GetTexEnvUserCount());
    EXPECT_EQ(nullptr, envs[1].m_Texture);
    EXPECT_EQ(texture.get(), envs[2].m_Texture);
    Texture::RemoveTexEnvUser(texture.get(), &envs[2], 0);
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
    EXPECT_EQ(nullptr, envs[2].m_Texture);
}

TEST_F(TextureTest, MipBiasAndUVScaleReachEveryUser)
{
    TexturePtr texture(MakeStandInTexture(kTexDim2D));
    Tintscript::TexEnv envs[2];
    Vector4f st(0, 0, 0, 0);
    envs[0].AssignTexture(texture->GetTextureID(), kTexDim2D, texture.get(), &st);
    envs[0].SetScale(2, 4);
    envs[0].SetOffset(0.5f, 0.25f);
    envs[1].AssignTexture(texture->GetTextureID(), kTexDim2D, texture.get(), nullptr);
    texture->SetMipMapBias(-0.5f);
    EXPECT_EQ(-0.5f, envs[0].m_MipBias);
    EXPECT_EQ(-0.5f, envs[1].m_MipBias);
    texture->SetUVScale(0.5f, 0.25f);
    texture->NotifyUVScaleChanged();
    EXPECT_EQ(0.25f, envs[1].m_UVScale[1]);
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.5f, 0.25f), st);
}
