// Property sheets bound to texture objects: both dimension messages, unbinding, scale and
// offset, and a randomized walk that checks every texture's user list after each step.

#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/PropertySheet.h"

#include <map>
#include <random>
#include <vector>

using Tintscript::PropertySheet;

namespace
{
class SheetTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        Tintscript::CreateGlobalProperties();
    }
    void TearDown() override
    {
        Tintscript::DestroyGlobalProperties();
        TextureTest::TearDown();
    }
};
} // namespace

TEST_F(SheetTextureTest, DimensionMismatchLogsBothMessagesAndBinds)
{
    StandInTexture* cube = MakeStandInTexture(kTexDimCube);
    StandInTexture* flat = MakeStandInTexture(kTexDim2D);
    PropertySheet sheet;
    FastPropertyName name("_MainTex");
    sheet.GetOrCreateTexEnv(name).texEnv->m_PropertyDimension = kTexDim2D;
    {
        LogRecorder log(LogRecorder::kScriptLog);
        sheet.SetTexture(name, cube);
        EXPECT_EQ(1, log.CountExact("Error assigning cubemap texture to 2D texture property: Dimensions must match"));
        EXPECT_EQ(1, log.CountExact("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"));
        EXPECT_EQ(2u, log.Messages().size());
        sheet.SetTextureWithScaleOffset(name, cube, 2, 2, 0, 0);
        EXPECT_EQ(2, log.CountExact("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"));
    }
    const Tintscript::TexEnv* env = sheet.GetTexEnv(name);
    EXPECT_EQ(cube->GetTextureID(), env->m_TextureID);
    EXPECT_EQ(kTexDimCube, env->m_TextureDimension);
    EXPECT_EQ(cube, env->m_Texture);

    // The same dimension, and any dimension on an "any" property, log nothing.
    LogRecorder quiet(LogRecorder::kScriptLog);
    sheet.SetTexture(name, flat);
    sheet.SetTexture(FastPropertyName("_Other"), cube);
    EXPECT_TRUE(quiet.Messages().empty());
    EXPECT_EQ(1u, cube->GetTexEnvUserCount());
    DeleteStandInTexture(cube);
    DeleteStandInTexture(flat);
    EXPECT_EQ(nullptr, sheet.GetTexEnv(name)->m_Texture);
}

TEST_F(SheetTextureTest, BindingTakesUVScaleTexelSizeAndUnbindResets)
{
    StandInTexture* texture = MakeStandInTexture(kTexDim2D);
    texture->SetUVScale(0.5f, 1.0f);
    texture->SetTexelSize(1 / 64.0f, 1 / 32.0f);
    texture->SetMipMapBias(0.75f);
    PropertySheet sheet;
    FastPropertyName name("_BumpMap");
    sheet.SetTextureWithScaleOffset(name, texture, 2, 3, 0.25f, 0.5f);
    const Tintscript::TexEnvEntry* entry = sheet.FindTexEnv(name);
    EXPECT_EQ(Vector4f(1.0f, 3.0f, 0.25f, 0.5f), *entry->scaleOffsetValue);
    EXPECT_EQ(Vector4f(1 / 64.0f, 1 / 32.0f, 64, 32), *entry->texelSizeValue);
    EXPECT_EQ(0.75f, entry->texEnv->m_MipBias);
    EXPECT_EQ(1u, texture->GetTexEnvUserCount());

    sheet.SetTexture(name, nullptr);
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
    EXPECT_EQ(nullptr, entry->texEnv->m_Texture);
    EXPECT_EQ(0u, entry->texEnv->m_TextureID);
    EXPECT_EQ(0.0f, entry->texEnv->m_MipBias);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), *entry->texelSizeValue);
    EXPECT_EQ(Vector4f(2.0f, 3.0f, 0.25f, 0.5f), *entry->scaleOffsetValue);

    // Binding by ID leaves the texture's list as well.
    sheet.SetTexture(name, texture);
    sheet.SetTextureByID(name, 99, 8, 8, 0.125f, 0.125f, 1, 1);
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
    DeleteStandInTexture(texture);
}

TEST_F(SheetTextureTest, BindTextureWritesTexelSizeToOutAndBuiltin)
{
    StandInTexture* texture = MakeStandInTexture(kTexDim2D);
    texture->SetTexelSize(0.5f, 0.25f);
    Tintscript::TexEnv env;
    Vector4f out(0, 0, 0, 0);
    env.BindTexture(texture, &out, 92);
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 64, 32), out);
    EXPECT_EQ(out, device.GetBuiltinParamValues().GetVectorParam(92));
    EXPECT_EQ(texture, env.m_Texture);
    env.BindTexture(nullptr, &out, -1);
    EXPECT_EQ(nullptr, env.m_Texture);
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
    DeleteStandInTexture(texture);
}

TEST_F(SheetTextureTest, RandomBindRebindCopyDestroyKeepsUserListsExact)
{
    std::mt19937 random(1234);
    std::vector<StandInTexture*> textures;
    std::vector<PropertySheet*> sheets;
    // What each sheet's environments should be bound to (null: no texture object).
    std::map<PropertySheet*, std::map<int, Texture*>> model;
    const FastPropertyName names[4] = {FastPropertyName("_MainTex"), FastPropertyName("_BumpMap"),
                                       FastPropertyName("_Detail"), FastPropertyName("_Cube")};
    auto pick = [&](size_t n) { return (size_t)(random() % n); };

    auto check = [&](int step) {
        size_t bound = 0;
        for (PropertySheet* sheet : sheets)
        {
            ASSERT_EQ(model[sheet].size(), sheet->GetTexEnvs().size()) << step;
            for (const auto& expected : model[sheet])
            {
                const Tintscript::TexEnv* env = sheet->GetTexEnv(names[expected.first]);
                ASSERT_NE(nullptr, env) << step;
                ASSERT_EQ(expected.second, env->m_Texture) << step;
                if (expected.second == nullptr)
                    continue;
                ++bound;
                ASSERT_EQ(expected.second->GetTextureID(), env->m_TextureID) << step;
                const int index = env->m_TextureUserIndex;
                ASSERT_LT((size_t)index, expected.second->GetTexEnvUserCount()) << step;
                ASSERT_EQ(env, expected.second->GetTexEnvUser((size_t)index)) << step;
            }
        }
        // No list holds anything else: entries point back with their own slot, and the totals agree.
        size_t listed = 0;
        for (StandInTexture* t : textures)
        {
            listed += t->GetTexEnvUserCount();
            for (size_t i = 0; i < t->GetTexEnvUserCount(); ++i)
            {
                ASSERT_EQ(t, t->GetTexEnvUser(i)->m_Texture) << step;
                ASSERT_EQ((int)i, t->GetTexEnvUser(i)->m_TextureUserIndex) << step;
            }
        }
        ASSERT_EQ(bound, listed) << step;
    };

    for (int step = 0; step < 100000; ++step)
    {
        const int action = (int)pick(10);
        if (action == 0 && textures.size() < 8)
            textures.push_back(MakeStandInTexture(pick(2) ? kTexDim2D : kTexDimCube));
        else if (action == 1 && !textures.empty())
        {
            const size_t i = pick(textures.size());
            for (auto& sheet : model)
                for (auto& entry : sheet.second)
                    if (entry.second == textures[i])
                        entry.second = nullptr;
            DeleteStandInTexture(textures[i]);
            textures.erase(textures.begin() + (std::ptrdiff_t)i);
        }
        else if (action == 2 && sheets.size() < 8)
        {
            sheets.push_back(new PropertySheet());
            model[sheets.back()];
        }
        else if (action == 3 && !sheets.empty())
        {
            const size_t i = pick(sheets.size());
            model.erase(sheets[i]);
            ThreadSharedObjectRelease(sheets[i]);
            sheets.erase(sheets.begin() + (std::ptrdiff_t)i);
        }
        else if (action == 4 && !sheets.empty() && sheets.size() < 8)
        {
            PropertySheet* source = sheets[pick(sheets.size())];
            sheets.push_back(new PropertySheet(*source));
            model[sheets.back()] = model[source];
        }
        else if ((action == 5 || action == 6) && !sheets.empty())
        {
            PropertySheet* sheet = sheets[pick(sheets.size())];
            const int name = (int)pick(4);
            if (action == 5)
                sheet->SetTextureByID(names[name], 5 + (TextureID)pick(3), 4, 4, 0.25f, 0.25f, 1, 1);
            else
                sheet->SetTexture(names[name], nullptr);
            model[sheet][name] = nullptr;
        }
        else if (!sheets.empty() && !textures.empty())
        {
            PropertySheet* sheet = sheets[pick(sheets.size())];
            StandInTexture* texture = textures[pick(textures.size())];
            const int name = (int)pick(4);
            if (action == 7)
                sheet->SetTextureWithScaleOffset(names[name], texture, 2, 2, 0.5f, 0.5f);
            else
                sheet->SetTexture(names[name], texture);
            model[sheet][name] = texture;
        }
        check(step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    for (PropertySheet* sheet : sheets)
        ThreadSharedObjectRelease(sheet);
    for (StandInTexture* texture : textures)
    {
        EXPECT_EQ(0u, texture->GetTexEnvUserCount());
        DeleteStandInTexture(texture);
    }
}
