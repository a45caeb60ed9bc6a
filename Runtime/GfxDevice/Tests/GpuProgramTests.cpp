#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <gtest/gtest.h>

namespace
{
class FakeESProgram : public GpuProgramGL
{
public:
    explicit FakeESProgram(const std::string& text)
    {
        m_GpuProgramType = kShaderProgramGLSLES;
        m_Source = text;
    }
    void ApplyGpuProgram() override {}
};

GpuProgram* MakeFakeESProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    output.perFogModeParameters = 1;
    return new FakeESProgram(text);
}

struct ProgramCase
{
    const char* text;
    int renderer;
    int detected;
    const char* created; // source of the created program, null when none
    const char* error;   // error in the output, null when none
};

class GpuProgramKinds : public ::testing::TestWithParam<ProgramCase>
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetGLESProgramFactory(MakeFakeESProgram);
    }
    void TearDown() override
    {
        SetGLESProgramFactory(nullptr);
        SetGfxDevice(nullptr);
    }
    GfxDeviceRecording device;
};
} // namespace

TEST_P(GpuProgramKinds, DetectAndCreate)
{
    const ProgramCase& c = GetParam();
    device.SetRenderer((GfxDeviceRenderer)c.renderer);
    EXPECT_EQ(c.detected, DetectGpuProgramType(c.text));
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(c.text, output);
    if (c.created)
    {
        ASSERT_NE(nullptr, program);
        EXPECT_EQ(c.created, program->GetSource());
        EXPECT_EQ(kShaderProgramGLSLES, program->GetType());
        EXPECT_EQ(1, output.perFogModeParameters);
    }
    else
        EXPECT_EQ(nullptr, program);
    if (c.error)
    {
        ASSERT_NE(nullptr, output.errors);
        ASSERT_EQ(1u, output.errors->size());
        EXPECT_EQ(c.error, (*output.errors)[0].message);
        EXPECT_EQ(-1, (*output.errors)[0].line);
    }
    else
        EXPECT_EQ(nullptr, output.errors);
    device.DestroyGpuProgram(program);
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, GpuProgramKinds,
    ::testing::Values(
        ProgramCase{"!!GLES3#version 300 es", 11, 1, "#version 300 es", nullptr},
        ProgramCase{"!!GLES3#version 300 es", 8, 0, nullptr, nullptr},
        ProgramCase{"!!GLES3#version 300 es", 10, 0, nullptr, nullptr},
        ProgramCase{"!!GLES3#version 300 es", 4, 1, nullptr, nullptr},
        ProgramCase{"!!GLESvoid main(){}", 8, 1, "void main(){}", nullptr},
        ProgramCase{"!!GLESvoid main(){}", 10, 1, "void main(){}", nullptr},
        ProgramCase{"!!GLESvoid main(){}", 11, 0, nullptr, nullptr},
        ProgramCase{"!!ARBvp1.0 MOV", 11, 0, nullptr, nullptr},
        ProgramCase{"3.0-!!ARBfp1.0", 8, 0, nullptr, nullptr},
        ProgramCase{"!!GLSL", 8, 0, nullptr, nullptr},
        ProgramCase{"!!GLSL", 4, 1, nullptr, nullptr},
        ProgramCase{"!!error", 8, 1, nullptr, nullptr},
        ProgramCase{"vs_2_0", 8, 1, nullptr, "Unrecognized program string: vs_2_0 ..."},
        ProgramCase{"abcd", 11, 1, nullptr, "Unrecognized program string: abcd ..."},
        ProgramCase{"0123456789abcdefghijklmnopqrst", 8, 1, nullptr, "Unrecognized program string: 0123456789 ..."},
        ProgramCase{"", 8, 1, nullptr, "Empty program string"},
        ProgramCase{"", 4, 1, nullptr, "Empty program string"}));

TEST(GpuProgramParameters, SizesFollowWhatTheValueBufferHolds)
{
    GpuProgramParameters params;
    GpuProgramPropertySet set;
    params.AddVectorParam(0, 0, 1, "_Float", -1, &set);
    params.AddVectorParam(1, 0, 4, "_Color", -1, &set);
    params.AddMatrixParam(2, "_Mat", 4, 4, -1, &set);
    params.AddMatrixParam(3, "_Mats", 4, 4, -1, &set, 3);
    params.AddMatrixParam(4, "_Vecs", 1, 4, -1, &set, 10);
    params.AddTextureParam(5, 0, "_MainTex", kTexDim2D, &set);
    params.AddBufferParam(6, "_Buffer", &set);
    // 16 + 16 + 4*(1+16) + 4*(1+48) + 4*(1+40) + 80 + 4
    EXPECT_EQ(16u + 16u + 68u + 196u + 164u + 80u + 4u, params.GetValuesSize());
    // The pass property set keeps the specified totals.
    EXPECT_EQ(16u + 16u + 68u * 3 + 80u + 4u, set.byteTotal);

    params.AddMatrixParam(7, "glstate_matrix_mvp", 4, 4, -1, &set);
    EXPECT_EQ(5u, params.GetValueParams().size());
    EXPECT_EQ(7, params.GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex);
    params.AddVectorParam(8, 0, 4, "vorel_Scale", -1, &set);
    EXPECT_EQ(8, params.GetBuiltinParams().mat[kShaderInstanceVecScale].gpuIndex);
    EXPECT_EQ(5u, params.GetValueParams().size());

    EXPECT_EQ(GpuProgramParameters::kStatusChanged, params.GetStatus());
    params.Finish();
    EXPECT_EQ(GpuProgramParameters::kStatusFinished, params.GetStatus());
    const std::vector<GpuProgramParameters::ParamNameEntry> map = params.GetNameMap();
    params.Finish();
    EXPECT_EQ(map.size(), params.GetNameMap().size());
    for (size_t i = 1; i < map.size(); ++i)
        EXPECT_LT(map[i - 1].nameIndex, map[i].nameIndex);

    FastPropertyName color("_Color");
    int cb = 99;
    const GpuProgramParameters::ValueParameter* p = params.FindParam(color.index, &cb);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, p->gpuIndex);
    EXPECT_EQ(-1, cb);
    EXPECT_EQ(nullptr, params.FindParam(FastPropertyName("_Absent").index));
    FastPropertyName tex("_MainTex");
    EXPECT_NE(nullptr, params.FindTextureParam(tex.index, kTexDim2D));
    EXPECT_EQ(nullptr, params.FindTextureParam(tex.index, kTexDimCube));
}

#include "Runtime/GfxDevice/PropertySheet.h"

namespace
{
class PrepareValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        Tintscript::CreateGlobalProperties();
    }
    void TearDown() override
    {
        Tintscript::DestroyGlobalProperties();
        SetGfxDevice(nullptr);
    }
    GfxDeviceRecording device;
};
} // namespace

TEST_F(PrepareValuesTest, GoldenLayoutOfExactlyValuesSizeBytes)
{
    Tintscript::PropertySheet sheet;
    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 1, "_PvFloat", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_PvColor", -1, nullptr);
    params.AddMatrixParam(2, "_PvMatrix", 4, 4, -1, nullptr);
    params.AddMatrixParam(3, "_PvBones", 4, 4, -1, nullptr, 3);
    params.Finish();
    params.AddTextureParam(4, 2, "_PvTex", kTexDim2D, nullptr);
    params.AddBufferParam(5, "_PvBuffer", nullptr);
    ASSERT_EQ(16u + 16u + 68u + 4u * 49u + 80u + 4u, params.GetValuesSize());

    sheet.SetFloat(FastPropertyName("_PvFloat"), 0.5f);
    sheet.SetVector4(FastPropertyName("_PvColor"), 1, 2, 3, 4);
    float m[16], bones[48];
    for (int i = 0; i < 16; ++i)
        m[i] = (float)i;
    for (int i = 0; i < 48; ++i)
        bones[i] = 100.0f + i;
    sheet.SetMatrix(FastPropertyName("_PvMatrix"), 16, m);
    sheet.SetMatrix(FastPropertyName("_PvBones"), 48, bones);
    sheet.SetTextureByID(FastPropertyName("_PvTex"), 33, 16, 16, 1 / 16.0f, 1 / 16.0f, 1, 1);
    sheet.SetComputeBuffer(FastPropertyName("_PvBuffer"), 12);

    // Exactly valuesSize bytes on the heap, so that a write past the end is caught under ASan.
    std::vector<uint8_t> buffer(params.GetValuesSize());
    bool incomplete = false;
    uint8_t* end = params.PrepareValues(&sheet, buffer.data(), buffer.data(), nullptr, &incomplete);
    EXPECT_EQ(buffer.data() + buffer.size(), end);
    EXPECT_FALSE(incomplete);

    // The value list is sorted by name index: the names were interned in the order added.
    const float* f = reinterpret_cast<const float*>(buffer.data());
    const int32_t* w = reinterpret_cast<const int32_t*>(buffer.data());
    EXPECT_FLOAT_EQ(0.5f, f[0]);
    EXPECT_FLOAT_EQ(0.0f, f[1]);
    EXPECT_FLOAT_EQ(0.0f, f[3]);
    EXPECT_FLOAT_EQ(1.0f, f[4]);
    EXPECT_FLOAT_EQ(4.0f, f[7]);
    EXPECT_EQ(16, w[8]);
    EXPECT_FLOAT_EQ(15.0f, f[9 + 15]);
    EXPECT_EQ(48, w[25]);
    EXPECT_FLOAT_EQ(100.0f, f[26]);
    EXPECT_FLOAT_EQ(147.0f, f[26 + 47]);
    TexEnvData record;
    memcpy(&record, buffer.data() + 4 * 74, 80);
    EXPECT_EQ(33u, record.textureID);
    EXPECT_EQ(2u, record.word);
    EXPECT_EQ(12, w[74 + 20]);
}

TEST_F(PrepareValuesTest, RecorderListsOnlyOutsideValues)
{
    Tintscript::PropertySheet sheet;
    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 4, "_RecOwn", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_RecGlobal", -1, nullptr);
    params.AddVectorParam(2, 0, 4, "_Time", -1, nullptr);
    params.AddVectorParam(3, 0, 4, "_RecMissing", -1, nullptr);
    params.AddTextureParam(4, 0, "_RecTex", kTexDim2D, nullptr);
    sheet.SetVector4(FastPropertyName("_RecOwn"), 1, 1, 1, 1);
    Tintscript::GetGlobalProperties()->SetVector4(FastPropertyName("_RecGlobal"), 2, 2, 2, 2);
    std::vector<uint8_t> buffer(params.GetValuesSize());
    GpuProgramValueRecorder recorder;
    bool incomplete = false;
    params.PrepareValues(&sheet, buffer.data(), buffer.data(), &recorder, &incomplete);
    ASSERT_EQ(3u, recorder.vectors.size());
    std::vector<int> names;
    for (const auto& v : recorder.vectors)
        names.push_back(v.nameIndex);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), FastPropertyName("_RecGlobal").index));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), FastPropertyName("_Time").index));
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), FastPropertyName("_RecOwn").index));
    for (const auto& v : recorder.vectors)
        if (v.nameIndex == FastPropertyName("_RecMissing").index)
        {
            EXPECT_EQ(nullptr, v.value);
        }
    EXPECT_TRUE(incomplete); // the texture came from the default
    EXPECT_TRUE(recorder.textures.empty());
}
