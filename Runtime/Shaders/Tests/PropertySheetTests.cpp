#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"

#include <gtest/gtest.h>

using Tintscript::PropertySheet;
using Tintscript::TexEnv;

namespace
{
class PropertySheetTest : public ::testing::Test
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
    PropertySheet sheet;
};
} // namespace

TEST_F(PropertySheetTest, CompanionsOnFirstTextureUse)
{
    FastPropertyName tex("_Undeclared");
    sheet.SetTextureOffset(tex, 0, 0);
    const Tintscript::TexEnvEntry* entry = sheet.FindTexEnv(tex);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(kTexDimAny, entry->texEnv->m_PropertyDimension);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), PropertySheet::GetVectorValue(&sheet, FastPropertyName("_Undeclared_ST")));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), PropertySheet::GetVectorValue(&sheet, FastPropertyName("_Undeclared_TexelSize")));
    EXPECT_EQ(entry->scaleOffsetValue, &PropertySheet::GetVectorValue(&sheet, FastPropertyName("_Undeclared_ST")));

    // A built-in companion name points into the device's values.
    FastPropertyName white("white");
    Tintscript::TexEnvEntry& builtinEntry = sheet.GetOrCreateTexEnv(FastPropertyName("bump"));
    EXPECT_EQ(&device.GetBuiltinParamValues().GetVectorParam(92), builtinEntry.texelSizeValue);
    (void)white;
}

TEST_F(PropertySheetTest, TextureByIDScaleOffsetAndUnbind)
{
    FastPropertyName tex("_MainTex");
    sheet.SetTextureScale(tex, 2, 3);
    sheet.SetTextureOffset(tex, 0.25f, 0.5f);
    sheet.SetTextureByID(tex, 77, 64, 32, 1 / 64.0f, 1 / 32.0f, 0.5f, 1.0f);
    const Tintscript::TexEnvEntry* e = sheet.FindTexEnv(tex);
    EXPECT_EQ(77u, e->texEnv->m_TextureID);
    EXPECT_EQ(kTexDim2D, e->texEnv->m_TextureDimension);
    EXPECT_EQ(Vector4f(1.0f, 3.0f, 0.25f, 0.5f), *e->scaleOffsetValue);
    EXPECT_EQ(Vector4f(1 / 64.0f, 1 / 32.0f, 64, 32), *e->texelSizeValue);
    sheet.SetTextureByID(tex, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(0u, e->texEnv->m_TextureID);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), *e->texelSizeValue);
    EXPECT_EQ(Vector4f(2, 3, 0.25f, 0.5f), *e->scaleOffsetValue);
}

struct SourceCase
{
    const char* label;
    bool inSheet, inGlobal;
    PropertySource expected;
};

class FallbackSources : public PropertySheetTest, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(FallbackSources, FloatsVectorsMatricesBuffers)
{
    const SourceCase& c = GetParam();
    FastPropertyName name((std::string("_Fallback") + c.label).c_str());
    PropertySheet& global = *Tintscript::GetGlobalProperties();
    const float m16[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    if (c.inSheet)
    {
        sheet.SetFloat(name, 1.0f);
        sheet.SetVector4(name, 1, 1, 1, 1);
        sheet.SetMatrix(name, 16, m16);
        sheet.SetComputeBuffer(name, 5);
    }
    if (c.inGlobal)
    {
        global.SetFloat(name, 2.0f);
        global.SetVector4(name, 2, 2, 2, 2);
        global.SetMatrix(name, 16, m16);
        global.SetComputeBuffer(name, 6);
    }
    PropertySource s;
    PropertySheet::GetFloatValue(&sheet, name, &s);
    EXPECT_EQ(c.expected, s);
    PropertySheet::GetVectorValue(&sheet, name, &s);
    EXPECT_EQ(c.expected, s);
    int count;
    const float* m = PropertySheet::GetMatrixValue(&sheet, name, 16, count, &s);
    EXPECT_EQ(c.expected, s);
    EXPECT_EQ(16, count);
    EXPECT_FLOAT_EQ(c.expected == kPropertySourceDefault ? 1.0f : 2.0f, m[0]);
    PropertySheet::GetComputeBufferValue(&sheet, name, &s);
    EXPECT_EQ(c.expected, s);
}

INSTANTIATE_TEST_SUITE_P(Sources, FallbackSources,
                         ::testing::Values(SourceCase{"Sheet", true, true, kPropertySourceSheet},
                                           SourceCase{"Global", false, true, kPropertySourceGlobal},
                                           SourceCase{"None", false, false, kPropertySourceDefault}),
                         [](const ::testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.label); });

TEST_F(PropertySheetTest, BuiltinRoutingWinsAndOtherKindsAreAbsent)
{
    FastPropertyName time("_Time");
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecTime, Vector4f(7, 8, 9, 10));
    sheet.SetFloat(time, 99.0f);
    PropertySource s;
    EXPECT_FLOAT_EQ(7.0f, PropertySheet::GetFloatValue(&sheet, time, &s));
    EXPECT_EQ(kPropertySourceBuiltin, s);
    EXPECT_EQ(Vector4f(7, 8, 9, 10), PropertySheet::GetVectorValue(&sheet, time, &s));

    // A vector name asked for as a matrix or a texture never indexes those tables.
    int count;
    const float* m = PropertySheet::GetMatrixValue(&sheet, time, 16, count, &s);
    EXPECT_EQ(kPropertySourceDefault, s);
    EXPECT_FLOAT_EQ(1.0f, m[0]);
    FastPropertyName lastVector("_glesFogParams"); // number 117
    PropertySheet::GetTexEnvForName(&sheet, lastVector, kTexDim2D, &s);
    EXPECT_EQ(kPropertySourceDefault, s);

    FastPropertyName proj("glstate_matrix_projection");
    Matrix4x4f p;
    p.SetIdentity();
    p[0] = 3;
    device.GetBuiltinParamValues().SetMatrixParam(kShaderMatProj, p);
    m = PropertySheet::GetMatrixValue(&sheet, proj, 16, count, &s);
    EXPECT_EQ(kPropertySourceBuiltin, s);
    EXPECT_FLOAT_EQ(3.0f, m[0]);

    FastPropertyName none;
    PropertySheet::GetVectorValue(&sheet, none, &s);
    EXPECT_EQ(kPropertySourceNotInitialised, s);
}

TEST_F(PropertySheetTest, SetMatrixReusesStorage)
{
    FastPropertyName name("_M");
    float a[16] = {}, b[32] = {};
    a[0] = 1;
    sheet.SetMatrix(name, 16, a);
    EXPECT_EQ(16u, sheet.GetMatrixDataSize());
    a[0] = 2;
    sheet.SetMatrix(name, 16, a);
    EXPECT_EQ(16u, sheet.GetMatrixDataSize());
    int count;
    EXPECT_FLOAT_EQ(2, sheet.GetMatrix(name, count)[0]);
    sheet.SetMatrix(name, 32, b);
    EXPECT_EQ(48u, sheet.GetMatrixDataSize());
    sheet.GetMatrix(name, count);
    EXPECT_EQ(32, count);
    sheet.SetMatrix(name, 16, a);
    EXPECT_EQ(48u, sheet.GetMatrixDataSize());
}

TEST_F(PropertySheetTest, LerpPropertiesTouchesOnlyFromsNames)
{
    PropertySheet from, to, dest;
    FastPropertyName f("_LerpF"), v("_LerpV"), onlyTo("_LerpOnlyTo");
    from.SetFloat(f, 2);
    to.SetFloat(f, 4);
    from.SetVector4(v, 1, 1, 1, 1);
    to.SetFloat(onlyTo, 5);
    PropertySheet::LerpProperties(dest, from, to, 0.0f);
    EXPECT_FLOAT_EQ(2, PropertySheet::GetFloatValue(&dest, f));
    PropertySheet::LerpProperties(dest, from, to, 0.5f);
    EXPECT_FLOAT_EQ(3, PropertySheet::GetFloatValue(&dest, f));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), PropertySheet::GetVectorValue(&dest, v));
    EXPECT_FALSE(dest.HasProperty(onlyTo));
}

TEST_F(PropertySheetTest, TexEnvForNameChain)
{
    FastPropertyName tex("_ChainTex");
    PropertySource s;
    // Unassigned with no default name: global sheet, then the default environment.
    sheet.GetOrCreateTexEnv(tex);
    TexEnv* env = PropertySheet::GetTexEnvForName(&sheet, tex, kTexDim2D, &s);
    EXPECT_EQ(kPropertySourceDefault, s);
    EXPECT_EQ(&Tintscript::GetDefaultTexEnv(kTexDim2D), env);
    Tintscript::GetGlobalProperties()->SetTextureByID(tex, 9, 1, 1, 1, 1, 1, 1);
    env = PropertySheet::GetTexEnvForName(&sheet, tex, kTexDim2D, &s);
    EXPECT_EQ(kPropertySourceGlobal, s);
    EXPECT_EQ(9u, env->m_TextureID);
    EXPECT_EQ(&Tintscript::GetDefaultTexEnv(kTexDimCube), PropertySheet::GetTexEnvForName(&sheet, tex, kTexDimCube, &s));

    // A default name routes to the device's built-in environment.
    sheet.FindTexEnv(tex)->texEnv->m_DefaultName = FastPropertyName("white").index;
    device.GetBuiltinParamValues().GetWritableTexEnvParam(0).m_TextureID = 21;
    device.GetBuiltinParamValues().GetWritableTexEnvParam(0).m_TextureDimension = kTexDim2D;
    env = PropertySheet::GetTexEnvForName(&sheet, tex, kTexDim2D, &s);
    EXPECT_EQ(kPropertySourceBuiltin, s);
    EXPECT_EQ(21u, env->m_TextureID);

    sheet.SetTextureByID(tex, 12, 4, 4, 0.25f, 0.25f, 1, 1);
    env = PropertySheet::GetTexEnvForName(&sheet, tex, kTexDimAny, &s);
    EXPECT_EQ(kPropertySourceSheet, s);
    EXPECT_EQ(12u, env->m_TextureID);
    int dim, texGen;
    PropertySheet::GetTexEnvInfo(&sheet, tex, dim, texGen);
    EXPECT_EQ(kTexDim2D, dim);
}

TEST_F(PropertySheetTest, PrepareDataWithUVScale)
{
    TexEnv env;
    env.m_TextureID = 5;
    env.m_TextureDimension = kTexDim2D;
    env.SetUVScale(0.5f, 1.0f);
    EXPECT_EQ(1, env.m_IsIdentity);
    TexEnvData out;
    env.PrepareData(3, -1, &sheet, out);
    EXPECT_EQ(5u, out.textureID);
    EXPECT_EQ(3u, out.word);
    EXPECT_FLOAT_EQ(0.5f, out.matrix[0]);
    EXPECT_FLOAT_EQ(1.0f, out.matrix[5]);
    EXPECT_EQ(0, out.flags & 0x100);
    EXPECT_EQ(kTexDim2D, out.flags & 0xF);

    TexEnv unbound;
    unbound.m_PropertyDimension = kTexDimCube;
    SetDefaultTextureIDForDimension(kTexDimCube, 44);
    unbound.PrepareData(0, -1, &sheet, out);
    EXPECT_EQ(44u, out.textureID);
    EXPECT_EQ(0x100, out.flags & 0x100);
    EXPECT_EQ(kTexDim2D, out.flags & 0xF);

    TexEnv scaled;
    scaled.SetScale(1.0000005f, 1);
    EXPECT_EQ(1, scaled.m_IsIdentity);
    scaled.SetOffset(0, 0.5f);
    EXPECT_EQ(0, scaled.m_IsIdentity);
    EXPECT_FLOAT_EQ(0.5f, scaled.m_Matrix[13]);
}

TEST_F(PropertySheetTest, CopyMakesOwnEnvironmentsAndCompanions)
{
    FastPropertyName tex("_CopyTex");
    sheet.SetTextureByID(tex, 31, 8, 8, 0.125f, 0.125f, 1, 1);
    sheet.SetTextureScale(tex, 2, 2);
    sheet.SetFloat(FastPropertyName("_CopyF"), 3);
    PropertySheet* copy = new PropertySheet(sheet);
    const Tintscript::TexEnvEntry* e = copy->FindTexEnv(tex);
    ASSERT_NE(nullptr, e);
    EXPECT_NE(sheet.FindTexEnv(tex)->texEnv, e->texEnv);
    EXPECT_EQ(copy, e->texEnv->m_Owner);
    EXPECT_EQ(Vector4f(2, 2, 0, 0), *e->scaleOffsetValue);
    EXPECT_EQ(&PropertySheet::GetVectorValue(copy, FastPropertyName("_CopyTex_ST")), e->scaleOffsetValue);
    EXPECT_FLOAT_EQ(3, PropertySheet::GetFloatValue(copy, FastPropertyName("_CopyF")));
    EXPECT_EQ(nullptr, copy->m_OwnerMaterial);
    ThreadSharedObjectRelease(copy);
}
