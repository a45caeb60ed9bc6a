#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Shaders/FastPropertyName.h"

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
