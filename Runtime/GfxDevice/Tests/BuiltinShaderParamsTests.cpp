#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class BuiltinNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitBuiltinShaderParamNames(); }
};

struct NameList
{
    const char* label;
    int count;
    bool (*is)(const char*, int&);
    const char* (*get)(int);
};

class BuiltinNameRoundTrip : public BuiltinNamesTest, public ::testing::WithParamInterface<NameList>
{
};
} // namespace

TEST_P(BuiltinNameRoundTrip, EveryCanonicalNameGivesItsIndex)
{
    const NameList& list = GetParam();
    for (int i = 0; i < list.count; ++i)
    {
        int index = -1;
        const char* name = list.get(i);
        ASSERT_TRUE(list.is(name, index)) << name;
        EXPECT_EQ(i, index) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BuiltinNameRoundTrip,
    ::testing::Values(NameList{"vectors", 118, IsBuiltinVectorParam, GetBuiltinVectorParamName},
                      NameList{"matrices", 15, IsBuiltinMatrixParam, GetBuiltinMatrixParamName},
                      NameList{"textures", 14, IsBuiltinTexEnvParam, GetBuiltinTexEnvParamName},
                      NameList{"perObjectMatrices", 15, IsPerObjectMatrixParam, GetPerObjectMatrixParamName},
                      NameList{"perObjectVector", 1, IsPerObjectVectorParam, GetPerObjectVectorParamName}),
    [](const ::testing::TestParamInfo<NameList>& info) { return std::string(info.param.label); });

struct AliasCase
{
    const char* name;
    bool (*is)(const char*, int&);
    bool found;
    int index;
};

class BuiltinAliases : public BuiltinNamesTest, public ::testing::WithParamInterface<AliasCase>
{
};

TEST_P(BuiltinAliases, LookUp)
{
    const AliasCase& c = GetParam();
    int index = -7;
    EXPECT_EQ(c.found, c.is(c.name, index)) << c.name;
    EXPECT_EQ(c.found ? c.index : -7, index) << c.name; // a miss leaves the index untouched
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltinAliases,
    ::testing::Values(AliasCase{"vorel_World2Shadow0", IsBuiltinMatrixParam, true, 5},
                      AliasCase{"vorel_World2Shadow", IsBuiltinMatrixParam, true, 5},
                      AliasCase{"_World2Shadow", IsBuiltinMatrixParam, true, 5},
                      AliasCase{"vorel_World2Shadow3", IsBuiltinMatrixParam, true, 8},
                      AliasCase{"glstate_light2_position", IsBuiltinVectorParam, true, 10},
                      AliasCase{"vorel_LightPosition2", IsBuiltinVectorParam, true, 10},
                      AliasCase{"glstate_light3_spotDirection", IsBuiltinVectorParam, true, 19},
                      AliasCase{"glstate_light1_attenuation", IsBuiltinVectorParam, true, 25},
                      AliasCase{"Vorel_LightColor0", IsBuiltinVectorParam, false, 0},
                      AliasCase{"glstate_light4_diffuse", IsBuiltinVectorParam, false, 0},
                      AliasCase{"_MainTex", IsBuiltinTexEnvParam, false, 0},
                      AliasCase{"vorel_Scale", IsPerObjectVectorParam, true, 0}));

TEST_F(BuiltinNamesTest, CanonicalNameOfAnAliasedIndex)
{
    EXPECT_STREQ("_World2Shadow", GetBuiltinMatrixParamName(5));
    EXPECT_STREQ("_glesFogParams", GetBuiltinVectorParamName(117));
    EXPECT_STREQ("vorel_RandomRotation16", GetBuiltinTexEnvParamName(13));
}

struct ChannelNameCase
{
    const char* word;
    int channel;
};

class ShaderChannelNames : public ::testing::TestWithParam<ChannelNameCase>
{
};

TEST_P(ShaderChannelNames, FromName)
{
    EXPECT_EQ(GetParam().channel, GetShaderChannelFromName(GetParam().word)) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(Words, ShaderChannelNames,
                         ::testing::Values(ChannelNameCase{"texcoord1", 4}, ChannelNameCase{"TexCoord2", -1},
                                           ChannelNameCase{"vertex", 0}, ChannelNameCase{"Color", 2},
                                           ChannelNameCase{"TEXCOORD", 3}, ChannelNameCase{"tangent", 5},
                                           ChannelNameCase{"", -1}));

TEST(ChannelAssigns, IsDirectFollowsTheNaturalPairs)
{
    ChannelAssigns c;
    EXPECT_TRUE(c.IsDirectlyWired());
    c.Bind(kShaderChannelTexCoord0, 5);
    EXPECT_TRUE(c.IsDirectlyWired());
    c.Bind(kShaderChannelVertex, 2);
    EXPECT_FALSE(c.IsDirectlyWired());
    c.Unbind(2);
    EXPECT_TRUE(c.IsDirectlyWired());
    EXPECT_EQ(1u << 5, c.GetTargetMap());
    EXPECT_EQ((1u << kShaderChannelTexCoord0) | (1u << kShaderChannelVertex), c.GetSourceMap());

    ChannelAssigns zero;
    zero.Bind(kShaderChannelNormal, 0);
    EXPECT_EQ(0u, zero.GetTargetMap());
    EXPECT_EQ(1u << kShaderChannelNormal, zero.GetSourceMap());
    EXPECT_EQ(-1, zero.GetSourceForTarget(0));

    ChannelAssigns a, b;
    a.Bind(0, 1);
    b.Bind(0, 1);
    EXPECT_TRUE(a == b);
    b.Bind(1, 3);
    EXPECT_FALSE(a == b);
}

TEST(DeviceProjection, RemapsDepthUnlessGLClipSpace)
{
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = 1;
    m.Get(1, 1) = 1;
    m.Get(2, 2) = -1;
    m.Get(2, 3) = -2;
    m.Get(3, 2) = -1;
    Matrix4x4f gl = m;
    CalculateDeviceProjectionMatrix(gl, true, true);
    EXPECT_EQ(0, memcmp(gl.m_Data, m.m_Data, sizeof(m.m_Data)));

    CalculateDeviceProjectionMatrix(m, false, false);
    EXPECT_FLOAT_EQ(0, m.Get(2, 0));
    EXPECT_FLOAT_EQ(0, m.Get(2, 1));
    EXPECT_FLOAT_EQ(-1, m.Get(2, 2));
    EXPECT_FLOAT_EQ(-1, m.Get(2, 3));

    Matrix4x4f flipped;
    flipped.SetIdentity();
    CalculateDeviceProjectionMatrix(flipped, false, true);
    EXPECT_FLOAT_EQ(-1, flipped.Get(1, 1));
}

TEST(VertexLights, SpotAndPointValues)
{
    GfxDeviceRecording device;
    Matrix4x4f view;
    view.SetIdentity();
    device.SetViewMatrix(view.m_Data);

    GfxVertexLight spot = {};
    spot.position[0] = 1;
    spot.position[1] = 2;
    spot.position[2] = 3;
    spot.spotDirection[2] = 1;
    spot.color[0] = 0.5f;
    spot.range = 4;
    spot.quadAtten = 0.25f;
    spot.spotAngle = 60;
    spot.type = 0;
    ComputeVertexLightValues(device, 2, spot);
    const BuiltinShaderParamValues& v = device.GetBuiltinParamValues();
    const Vector4f atten = v.GetVectorParam(kShaderVecLight0Atten + 2);
    const double cos30 = cos(30.0 * M_PI / 180.0), cos15 = cos(15.0 * M_PI / 180.0);
    EXPECT_NEAR(cos30, atten.x, 1e-6);
    EXPECT_NEAR(1.0 / (cos15 - cos30), atten.y, 1e-3);
    EXPECT_FLOAT_EQ(0.25f, atten.z);
    EXPECT_FLOAT_EQ(16.0f, atten.w);
    EXPECT_EQ(Vector4f(1, 2, 3, 1), v.GetVectorParam(kShaderVecLight0Position + 2));
    EXPECT_EQ(Vector4f(-0.0f, -0.0f, -1, 0), v.GetVectorParam(kShaderVecLight0SpotDirection + 2));
    EXPECT_FLOAT_EQ(0.5f, v.GetVectorParam(kShaderVecLight0Diffuse + 2).x);

    GfxVertexLight directional = spot;
    directional.type = kLightDirectional;
    directional.spotAngle = 0;
    ComputeVertexLightValues(device, 0, directional);
    EXPECT_EQ(Vector4f(-1, -2, -3, 0), v.GetVectorParam(kShaderVecLight0Position));
    EXPECT_EQ(Vector4f(0, 0, 1, 0), v.GetVectorParam(kShaderVecLight0SpotDirection));
    EXPECT_EQ(Vector4f(-1, 1, 0.25f, 16), v.GetVectorParam(kShaderVecLight0Atten));
}

TEST(BuiltinValues, ConstructionDefaults)
{
    BuiltinShaderParamValues values;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Vector4f(1, 0, 0, 0), values.GetVectorParam(kShaderVecLight0Position + i));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), values.GetVectorParam(0));
    EXPECT_EQ(kTexDimAny, values.GetTexEnvParam(3).m_PropertyDimension);
    EXPECT_EQ(1, values.GetTexEnvParam(3).m_IsIdentity);

    BuiltinShaderParamIndices indices;
    for (const auto& e : indices.mat)
    {
        EXPECT_EQ(-1, e.gpuIndex);
        EXPECT_EQ(-1, e.constantBuffer);
    }
    InitBuiltinShaderParamNames();
    EXPECT_TRUE(indices.SetMatrixParam("glstate_matrix_mvp", 3, 4, 4, -1));
    EXPECT_EQ(3, indices.mat[kShaderInstanceMatMVP].gpuIndex);
    EXPECT_FALSE(indices.SetMatrixParam("_MyMatrix", 4, 4, 4, -1));
    EXPECT_TRUE(indices.SetVectorParam("vorel_Scale", 9, 4, 2));
    EXPECT_EQ(9, indices.mat[kShaderInstanceVecScale].gpuIndex);
    EXPECT_EQ(4, indices.mat[kShaderInstanceVecScale].rows);
}

TEST(InvertProjection, DefaultBodyFlipsProjectionAndParams)
{
    GfxDeviceRecording device;
    Matrix4x4f proj;
    proj.SetIdentity();
    proj[13] = 2;
    device.GetBuiltinParamValues().SetMatrixParam(kShaderMatProj, proj);
    device.SetInvertProjectionMatrix(true);
    EXPECT_TRUE(device.GetInvertProjectionMatrix());
    EXPECT_FLOAT_EQ(-1, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
    EXPECT_FLOAT_EQ(-1, device.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj)[5]);
    EXPECT_FLOAT_EQ(-2, device.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj)[13]);
    device.SetInvertProjectionMatrix(true); // unchanged: nothing flips again
    EXPECT_FLOAT_EQ(-1, device.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj)[5]);
    device.SetInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ(1, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
    EXPECT_FLOAT_EQ(1, device.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj)[5]);
}
