// Transforms on Mesa: the built-in matrix uniforms read back against an independent
// double-precision computation, tex-gen texture matrices, winding, scissor, and the cached upload.
#include "Runtime/GfxDevice/GLES/Tests/GlslProgramFixture.h"
#include "Runtime/GfxDevice/GLES/TransformsGLES.h"

#include <array>
#include <cmath>

namespace
{
typedef std::array<double, 16> DMat; // column-major

DMat FromFloat(const float* m)
{
    DMat d;
    for (int i = 0; i < 16; ++i)
        d[i] = m[i];
    return d;
}
DMat Mul(const DMat& a, const DMat& b)
{
    DMat o{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                o[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return o;
}
DMat Transpose(const DMat& a)
{
    DMat o;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            o[c * 4 + r] = a[r * 4 + c];
    return o;
}
DMat Inverse(DMat a)
{
    DMat inv{};
    for (int i = 0; i < 4; ++i)
        inv[i * 4 + i] = 1.0;
    auto at = [](DMat& m, int r, int c) -> double& { return m[c * 4 + r]; };
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(at(a, r, col)) > std::fabs(at(a, pivot, col)))
                pivot = r;
        for (int c = 0; c < 4; ++c)
        {
            std::swap(at(a, col, c), at(a, pivot, c));
            std::swap(at(inv, col, c), at(inv, pivot, c));
        }
        const double p = at(a, col, col);
        for (int c = 0; c < 4; ++c)
        {
            at(a, col, c) /= p;
            at(inv, col, c) /= p;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r == col)
                continue;
            const double f = at(a, r, col);
            for (int c = 0; c < 4; ++c)
            {
                at(a, r, c) -= f * at(a, col, c);
                at(inv, r, c) -= f * at(inv, col, c);
            }
        }
    }
    return inv;
}
DMat Scale3x3(DMat a, double s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            a[c * 4 + r] *= s;
    return a;
}
DMat Identity()
{
    DMat d{};
    d[0] = d[5] = d[10] = d[15] = 1.0;
    return d;
}

Matrix4x4f TRS(float tx, float ty, float tz, float angle, float sx, float sy, float sz)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    // Rotation about (0, 1, 1)/sqrt(2) is enough to make every element matter: use z then x.
    Matrix4x4f rz, rx;
    rz.SetIdentity();
    rz.m_Data[0] = c, rz.m_Data[1] = s, rz.m_Data[4] = -s, rz.m_Data[5] = c;
    rx.SetIdentity();
    rx.m_Data[5] = c, rx.m_Data[6] = s, rx.m_Data[9] = -s, rx.m_Data[10] = c;
    Matrix4x4f r;
    MultiplyMatrix4x4(&rz, &rx, &r);
    Matrix4x4f sc;
    sc.SetIdentity();
    sc.m_Data[0] = sx, sc.m_Data[5] = sy, sc.m_Data[10] = sz;
    MultiplyMatrix4x4(&r, &sc, &m);
    m.m_Data[12] = tx, m.m_Data[13] = ty, m.m_Data[14] = tz;
    return m;
}

const char* kBuiltinMatrixProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform mat4 glstate_matrix_modelview0;\nuniform mat4 _Object2World;\n"
    "uniform mat4 _World2Object;\nuniform mat4 glstate_matrix_transpose_modelview0;\n"
    "uniform mat4 glstate_matrix_invtrans_modelview0;\nuniform mat4 glstate_matrix_texture0;\n"
    "uniform mat4 glstate_matrix_texture1;\nuniform mat4 glstate_matrix_texture2;\nuniform mat4 glstate_matrix_texture3;\n"
    "uniform mat4 glstate_matrix_texture4;\nuniform mat4 glstate_matrix_texture5;\nuniform mat4 glstate_matrix_texture6;\n"
    "uniform mat3 _glesNormalMatrix;\nuniform vec4 vorel_Scale;\nvarying lowp vec4 c;\n"
    "void main() {\n"
    "  vec4 p = _glesVertex;\n"
    "  c = glstate_matrix_modelview0 * p + _Object2World * p + _World2Object * p\n"
    "    + glstate_matrix_transpose_modelview0 * p + glstate_matrix_invtrans_modelview0 * p\n"
    "    + glstate_matrix_texture0 * p + glstate_matrix_texture1 * p + glstate_matrix_texture2 * p\n"
    "    + glstate_matrix_texture3 * p + glstate_matrix_texture4 * p + glstate_matrix_texture5 * p\n"
    "    + glstate_matrix_texture6 * p + vec4(_glesNormalMatrix * _glesNormal, 0.0) + vorel_Scale;\n"
    "  gl_Position = glstate_matrix_mvp * p;\n"
    "}\n#endif\n"
    "#ifdef FRAGMENT\nvarying lowp vec4 c;\nvoid main() { gl_FragColor = c; }\n#endif\n";

class GLESTransforms : public GlslProgramTest
{
protected:
    void ExpectUniform(GLuint program, const char* name, const DMat& expected, int rows = 4)
    {
        const GLint location = glGetUniformLocation(program, name);
        ASSERT_NE(-1, location) << name;
        float v[16] = {};
        glGetUniformfv(program, location, v);
        for (int c = 0; c < rows; ++c)
            for (int r = 0; r < rows; ++r)
            {
                const double e = expected[c * 4 + r];
                const double a = v[c * rows + r];
                EXPECT_LE(std::fabs(a - e), 1e-5 * std::max(1.0, std::fabs(e)))
                    << name << " element (" << r << ", " << c << "): " << a << " vs " << e;
            }
    }
};

TEST_F(GLESTransforms, BuiltinMatricesEqualADoublePrecisionComputation)
{
    ASSERT_TRUE(Start(2));
    GlslGpuProgramGLES* p = Create(kBuiltinMatrixProgram);
    ASSERT_TRUE(p->IsSupported()) << m_Log;
    DeviceStateGLES20& state = *m_State;
    BuiltinShaderParamValues& b = *m_Builtins;

    Matrix4x4f proj;
    proj.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    const Matrix4x4f view = TRS(1.0f, -2.0f, -5.0f, 0.4f, 1.0f, 1.0f, 1.0f);
    const Matrix4x4f world = TRS(3.0f, 0.5f, -1.0f, 1.1f, 2.0f, 2.0f, 2.0f);
    SetProjectionMatrixGLES(state, b, proj.m_Data);
    SetViewMatrixGLES(state, b, view.m_Data);
    SetWorldMatrixGLES(state, world.m_Data);
    SetTransformFlagsGLES(state, 1, false);
    SetInverseScaleGLES(b, 0.5f);
    // Texture units: 0 none with a matrix, 1 sphere map (identity flag set), 2 eye linear,
    // 3 cube reflect, 4 cube normal, 5 object linear with identity, 6 beyond the active count.
    const Matrix4x4f texM = TRS(0.25f, 0.5f, 0.0f, 0.3f, 2.0f, 3.0f, 1.0f);
    const int modes[6] = {0, 1, 3, 4, 5, 2};
    for (int i = 0; i < 6; ++i)
    {
        state.textureUnits[i].texGen = modes[i];
        state.textureUnits[i].matrix = texM;
        state.textureUnits[i].identityMatrix = (i == 1 || i == 5) ? 1 : 0;
    }
    state.activeTextureUnitCount = 6;

    UseProgram(state, p->programs[0]);
    ApplyBuiltinMatricesGLES(state, b, *m_Params, p->uniformCaches[0]);

    const DMat P = FromFloat(proj.m_Data), V = FromFloat(view.m_Data), W = FromFloat(world.m_Data);
    const DMat MV = Mul(V, W);
    const GLuint prog = p->programs[0];
    ExpectUniform(prog, "glstate_matrix_mvp", Mul(Mul(P, V), W));
    ExpectUniform(prog, "glstate_matrix_modelview0", MV);
    ExpectUniform(prog, "_Object2World", W);
    ExpectUniform(prog, "_World2Object", Inverse(Scale3x3(W, 0.5)));
    ExpectUniform(prog, "glstate_matrix_transpose_modelview0", Transpose(MV));
    ExpectUniform(prog, "glstate_matrix_invtrans_modelview0", Transpose(Inverse(Scale3x3(MV, 0.5))));
    DMat normal = MV;
    normal[12] = normal[13] = normal[14] = 0.0;
    ExpectUniform(prog, "_glesNormalMatrix", Scale3x3(normal, 0.5), 3);

    const DMat T = FromFloat(texM.m_Data);
    ExpectUniform(prog, "glstate_matrix_texture0", T);
    {
        // Sphere map: the unit's own matrix is applied even with the identity flag.
        const double k = 0.5 / std::sqrt(MV[0] * MV[0] + MV[1] * MV[1] + MV[2] * MV[2]);
        DMat bias = Identity();
        bias[0] = k, bias[5] = k, bias[10] = 0.0, bias[12] = 0.5, bias[13] = 0.5;
        DMat r = MV;
        r[12] = r[13] = r[14] = 0.0;
        ExpectUniform(prog, "glstate_matrix_texture1", Mul(T, Mul(bias, r)));
    }
    ExpectUniform(prog, "glstate_matrix_texture2", Mul(T, MV));
    {
        const double k = 1.0 / std::sqrt(W[0] * W[0] + W[1] * W[1] + W[2] * W[2]);
        DMat cube = MV;
        for (int i = 0; i < 12; ++i)
            cube[i] *= k;
        cube[12] = cube[13] = cube[14] = 0.0;
        ExpectUniform(prog, "glstate_matrix_texture3", cube);
        ExpectUniform(prog, "glstate_matrix_texture4", cube);
    }
    ExpectUniform(prog, "glstate_matrix_texture5", Identity());
    ExpectUniform(prog, "glstate_matrix_texture6", Identity());
    float scale[4] = {};
    glGetUniformfv(prog, glGetUniformLocation(prog, "vorel_Scale"), scale);
    EXPECT_EQ(0.5f, scale[3]);

    // Unchanged matrices: the second upload makes no GL call; a new world sends what depends on it.
    GLESCountingLayer calls;
    calls.Install();
    ApplyBuiltinMatricesGLES(state, b, *m_Params, p->uniformCaches[0]);
    EXPECT_EQ(0, calls.Count(kGLESCall_UniformMatrix4fv));
    EXPECT_EQ(0, calls.Count(kGLESCall_UniformMatrix3fv));
    EXPECT_EQ(0, calls.Count(kGLESCall_Uniform4fv));
    const Matrix4x4f moved = TRS(4.0f, 0.5f, -1.0f, 1.1f, 2.0f, 2.0f, 2.0f);
    SetWorldMatrixGLES(state, moved.m_Data);
    ApplyBuiltinMatricesGLES(state, b, *m_Params, p->uniformCaches[0]);
    calls.Uninstall();
    // mvp, modelview, world, inverse world, transpose, inverse-transpose, eye-linear texture.
    EXPECT_EQ(7, calls.Count(kGLESCall_UniformMatrix4fv));
    EXPECT_EQ(0, calls.Count(kGLESCall_UniformMatrix3fv)); // rotation and scale unchanged
}

TEST_F(GLESTransforms, MatrixOperationsFollowTheirRules)
{
    ASSERT_TRUE(Start(2));
    DeviceStateGLES20& state = *m_State;
    BuiltinShaderParamValues& b = *m_Builtins;
    const Matrix4x4f view = TRS(1.0f, 2.0f, 3.0f, 0.2f, 1.0f, 1.0f, 1.0f);
    const Matrix4x4f world = TRS(-1.0f, 0.0f, 2.0f, 0.7f, 1.0f, 1.0f, 1.0f);
    SetWorldMatrixGLES(state, world.m_Data);
    SetViewMatrixGLES(state, b, view.m_Data);
    Matrix4x4f wv;
    GetWorldViewMatrixGLES(state, b, wv);
    EXPECT_TRUE(CompareApproximately(view, wv, 1e-6f)); // the view change reset the world
    EXPECT_TRUE(state.worldMatrix.GetIsIdentity(1e-7f));

    Matrix4x4f proj;
    proj.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    const Matrix4x4f before = b.GetMatrixParam(kShaderMatViewProj);
    SetProjectionMatrixGLES(state, b, proj.m_Data);
    EXPECT_EQ(0, memcmp(&before, &b.GetMatrixParam(kShaderMatViewProj), sizeof(before)));
    SetViewMatrixGLES(state, b, view.m_Data);
    Matrix4x4f expected;
    MultiplyMatrix4x4(&proj, &view, &expected);
    EXPECT_TRUE(CompareApproximately(expected, b.GetMatrixParam(kShaderMatViewProj), 1e-6f));
}

TEST_F(GLESTransforms, WindingScissorAndUnknownTexGen)
{
    ASSERT_TRUE(Start(2));
    DeviceStateGLES20& state = *m_State;
    SetUserBackfaceGLES(state, true);
    SetTransformFlagsGLES(state, 0, true); // mirrored object, user backface: still clockwise
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(GL_CW, front);
    SetTransformFlagsGLES(state, 0, false);
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(GL_CCW, front);

    ResetDeviceStateCacheGLES(state);
    {
        GLESCountingLayer calls;
        calls.Install();
        DisableScissorGLES(state);
        DisableScissorGLES(state);
        SetScissorRectGLES(state, 1, 2, 3, 4);
        SetScissorRectGLES(state, 5, 6, 7, 8);
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_Disable));
        EXPECT_EQ(1, calls.Count(kGLESCall_Enable));
    }
    EXPECT_TRUE(IsScissorEnabledGLES(state));
    EXPECT_EQ(7, state.scissorRect[2]);
    DisableScissorGLES(state);
    SetUserBackfaceGLES(state, false);

    state.activeTextureUnitCount = 1;
    state.textureUnits[0].texGen = 9;
    LogRecorder log(LogRecorder::kScriptLog);
    Matrix4x4f wv, out;
    wv.SetIdentity();
    ComputeTextureMatrixGLES(state, 0, wv, out);
    EXPECT_EQ(1, log.CountExact("Unknown TexGen mode 9"));
}
} // namespace
