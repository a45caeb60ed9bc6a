#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/ConstantBufferManagerGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace FixedFunctionGLESDetail
{
const char* const kTextureMatrixNames[8] = {
    "glstate_matrix_texture0", "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3",
    "glstate_matrix_texture4", "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7",
};

bool IsCube(const FixedFunctionStateGLES& k, int i) { return (k.cubeStages >> i) & 1; }
bool UsesMatrix(const FixedFunctionStateGLES& k, int i) { return (k.texMatrixModes >> (2 * i)) & 1; }
// Cube stages and object-linear generation read the texture matrix whatever its mode says.
bool ReadsMatrix(const FixedFunctionStateGLES& k, int i)
{
    return UsesMatrix(k, i) || IsCube(k, i) || k.texGenModes[i] == 2;
}
bool IsProjective(const FixedFunctionStateGLES& k, int i) { return (k.texMatrixModes >> (2 * i + 1)) & 1; }
int LightKind(const FixedFunctionStateGLES& k, int i) { return (int)((k.lightKinds >> (4 * i)) & 0xF); }

const char* TexCoordDeclaration(const FixedFunctionStateGLES& k, int i)
{
    if (IsCube(k, i))
        return "highp vec3 v_texCoord";
    if (k.texGenModes[i] == 2)
        return "highp vec4 v_texGenObjCoord";
    return "mediump vec2 v_texCoord";
}

bool NeedsEyePosition(const FixedFunctionStateGLES& k)
{
    if ((k.flags & kFFLighting) && k.lightCount > 0 && !(k.flags & kFFAllDirectional))
        return true;
    for (int i = 0; i < k.stageCount; ++i)
        if (k.texGenModes[i] == 4)
            return true;
    return false;
}

const char* const kPartSuffix[3] = {"", ".rgb", ".a"};
const char* const kPartCtor[3] = {"vec4", "vec3", "float"};

std::string Argument(int stage, int part, int operand, int source)
{
    std::ostringstream s;
    WriteCombinerArgument(s, stage, part, operand, source);
    return s.str();
}
} // namespace FixedFunctionGLESDetail

using namespace FixedFunctionGLESDetail;

bool FixedFunctionStateLessGLES::operator()(const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) const
{
    return memcmp(&a, &b, sizeof(FixedFunctionStateGLES)) < 0;
}

FixedFunctionStateGLES BuildFixedFunctionStateGLES(const FixedFunctionInputGLES& in, int fogMode)
{
    FixedFunctionStateGLES k;
    memset(&k, 0xFF, sizeof(k));
    memset(k.texGenModes, 0, sizeof(k.texGenModes));
    k.texMatrixModes = 0;
    k.cubeStages = 0;
    k.flags = 0;

    if (in.lighting)
    {
        k.flags |= kFFLighting;
        const int count = in.lightCount < 0 ? 0 : (in.lightCount > 8 ? 8 : in.lightCount);
        k.lightCount = (uint8_t)count;
        bool allDirectional = true;
        for (int i = 0; i < count; ++i)
        {
            k.lightKinds &= ~(0xFu << (4 * i));
            k.lightKinds |= ((uint32_t)in.lightKinds[i] & 0xF) << (4 * i);
            allDirectional = allDirectional && in.lightKinds[i] == 1;
        }
        if (allDirectional)
            k.flags |= kFFAllDirectional;
        if (in.specular)
            k.flags |= kFFSpecular;
        if (in.colorMaterialMode == 1)
            k.flags |= kFFColorMaterialEmission;
        else if (in.colorMaterialMode == 2)
            k.flags |= kFFColorMaterialAmbientDiffuse;
        else if (in.colorMaterialMode != 0)
            VOREL_ERROR("Unsupported color material mode");
    }
    else
        k.lightCount = 0;

    if (!in.colorFromMesh)
        k.flags |= kFFUniformColor;

    const int stages = in.stageCount < 0 ? 0 : (in.stageCount > 8 ? 8 : in.stageCount);
    k.stageCount = (uint8_t)stages;
    for (int i = 0; i < stages; ++i)
    {
        if (in.textureDimensions[i] == 4)
            k.cubeStages |= (uint8_t)(1 << i);
        k.colorCombiners[i] = in.colorCombiners[i];
        k.alphaCombiners[i] = in.alphaCombiners[i];
        k.texGenModes[i] = in.texGenModes[i];
        const uint32_t mode = ((!in.texMatrixIdentity[i] || in.texGenModes[i] > 0) ? 1u : 0u) |
                              (in.texMatrixProjective[i] ? 2u : 0u);
        k.texMatrixModes |= mode << (2 * i);
    }

    k.fogMode = (int8_t)(fogMode == -1 ? 0 : fogMode);

    int alpha = in.alphaFunc;
    if (GetGraphicsCaps().gles.hasAlphaTestQCOM || alpha == 0 || alpha == 8 || alpha == 255)
        alpha = 0;
    k.alphaTestFunc = (uint8_t)alpha;

    if (in.primitiveKind == 5)
        k.flags |= kFFPoints;
    return k;
}

std::string GenerateFixedFunctionGlsl(const FixedFunctionStateGLES& k, int version)
{
    return GenerateFixedFunctionGlsl(k, version, GetGraphicsCaps().hasUniformBuffers);
}

std::string GenerateFixedFunctionGlsl(const FixedFunctionStateGLES& k, int version, bool ub)
{
    const bool es3 = version > 299;
    const char* V = es3 ? "in " : "attribute ";
    const char* O = es3 ? "out " : "varying ";
    const char* U = ub ? " " : "uniform ";
    const bool lighting = (k.flags & kFFLighting) != 0;
    const bool eye = NeedsEyePosition(k);
    const bool uniformColor = (k.flags & kFFUniformColor) != 0;
    const bool cmAD = (k.flags & kFFColorMaterialAmbientDiffuse) != 0;
    const bool cmE = (k.flags & kFFColorMaterialEmission) != 0;
    const char* D = cmAD ? "vertexColor" : "_glesFrontMaterial.diffuse";
    std::ostringstream s;

    if (es3)
        s << "#version " << version << " es\n";
    if (ub)
        s << "uniform " << "_ffTransform" << " {\n";
    s << "    " << U << "highp mat4 " << "glstate_matrix_mvp" << ";\n";
    if (eye)
        s << "    " << U << "highp mat4 " << "glstate_matrix_modelview0" << ";\n";
    if (ub)
        s << "};\n";
    s << V << "highp vec4 _glesVertex;\n" << V << "mediump vec3 _glesNormal;\n";
    if (uniformColor)
        s << "uniform lowp vec4 _glesFFColor;\n";
    else
        s << V << "lowp vec4 _glesColor;\n";
    s << O << "lowp vec4 v_color;\n";
    if (k.fogMode > 0)
        s << "uniform highp vec4 _glesFogParams;\n" << "uniform lowp vec4 _glesFogColor;\n"
          << O << "lowp vec4 _glesFogColorPreMul;\n" << O << "lowp vec4 _glesFogVar;\n";
    bool anyMatrix = false;
    for (int j = 0; j < k.stageCount; ++j)
    {
        s << V << (UsesMatrix(k, j) ? "highp" : "mediump") << " vec4 _glesMultiTexCoord" << j << ";\n";
        s << O << TexCoordDeclaration(k, j) << j << ";\n";
        anyMatrix = anyMatrix || ReadsMatrix(k, j);
    }
    if (anyMatrix)
    {
        if (ub)
            s << "uniform " << "_ffUVTransform" << " {\n";
        for (int j = 0; j < k.stageCount; ++j)
            if (ReadsMatrix(k, j))
                s << "    " << U << "highp mat4 " << kTextureMatrixNames[j] << ";\n";
        if (ub)
            s << "};\n";
    }
    if (lighting)
    {
        s << "struct LightModelParameters {\n" << "    vec4 ambient;\n" << "};\n"
          << "struct MaterialParameters {\n" << "    vec4 emission;\n" << "    vec4 ambient;\n"
          << "    vec4 diffuse;\n" << "    vec4 specular;\n" << "    float shininess;\n" << "};\n"
          << "uniform LightModelParameters _glesLightModel;\n" << "uniform MaterialParameters _glesFrontMaterial;\n";
        if (k.lightCount > 0)
        {
            s << "struct LightSourceParameters {\n" << "    vec4 diffuse;\n" << "    vec4 position;\n"
              << "    vec3 spotDirection;\n" << "    vec4 atten;\n" << "};\n";
            s << "uniform vec4 " << "glstate_lightmodel_ambient" << ";\n";
            for (int n = 0; n < 4; ++n)
                s << "uniform vec4 " << "vorel_LightColor" << n << ";\n"
                  << "uniform vec4 " << "vorel_LightPosition" << n << ";\n"
                  << "uniform vec4 " << "vorel_SpotDirection" << n << ";\n"
                  << "uniform vec4 " << "vorel_LightAtten" << n << ";\n";
            s << "uniform mat3 _glesNormalMatrix;\n";
            s << "\nvec3 direction(vec4 from, vec4 to)\n" << "{\n"
              << "    return (to.xyz * from.w - from.xyz * to.w);\n" << "}\n";
            s << "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
              << "{\n" << "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
              << "    vec3 color = NdotL * " << D << ".rgb * light.diffuse.rgb;\n";
            if (k.flags & kFFSpecular)
                s << "    if (NdotL > 0.0)\n" << "    {\n"
                  << "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                  << "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
                  << "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n"
                  << "    }\n";
            s << "    return color;\n" << "}\n";
            s << "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n" << "{\n"
              << "    vec3 dirToLight = light.position.xyz;\n"
              << "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n" << "}\n";
            const char* pointBody = "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                                    "    float distSqr = dot(dirToLight, dirToLight);\n"
                                    "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                    "    dirToLight *= inversesqrt(distSqr);\n";
            s << "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
              << "{\n" << pointBody
              << "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n" << "}\n";
            s << "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
              << "{\n" << pointBody << "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
              << "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n" << "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
              << "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
              << "}\n";
        }
    }

    s << "\nvoid main()\n" << "{\n" << "    gl_Position = " << "glstate_matrix_mvp" << " * _glesVertex;\n";
    if (k.flags & kFFPoints)
        s << "    gl_PointSize = 1.0;\n";
    s << (uniformColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n");
    if (eye)
        s << "    highp vec4 eyePosition  = " << "glstate_matrix_modelview0" << " * _glesVertex;\n";
    for (int j = 0; j < k.stageCount; ++j)
    {
        const char* M = kTextureMatrixNames[j];
        if (IsCube(k, j))
        {
            s << "    v_texCoord" << j << " = " << "vec3(" << M << " * _glesMultiTexCoord" << j << ");\n";
            if (k.texGenModes[j] == 4)
                s << "{\n" << "    vec3 n = v_texCoord" << j << ".xyz;\n" << "    v_texCoord" << j
                  << " = reflect(eyePosition.xyz * eyePosition.w, n);\n" << "}\n";
        }
        else if (k.texGenModes[j] == 2)
            s << "    v_texGenObjCoord" << j << " = " << "(" << M << " * _glesMultiTexCoord" << j << ").xyzw;\n";
        else if (UsesMatrix(k, j))
        {
            s << "    vec4 tmpTexCoord" << j << " = (" << M << " * _glesMultiTexCoord" << j << ").xyzw;\n";
            s << "    v_texCoord" << j << " = tmpTexCoord" << j;
            if (IsProjective(k, j))
                s << ".xy / tmpTexCoord" << j << ".w;\n";
            else
                s << ".xy;\n";
        }
        else
            s << "    v_texCoord" << j << " = _glesMultiTexCoord" << j << ".xy;\n";
    }
    if (k.fogMode > 0)
    {
        if (k.fogMode == 3 || k.fogMode == 2)
        {
            if (k.fogMode == 3)
                s << "    float _patchFog = _glesFogParams.x * gl_Position.z;\n" << "    _patchFog = _patchFog * _patchFog;\n";
            else
                s << "    float _patchFog = _glesFogParams.y * gl_Position.z;\n";
            s << "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
        }
        else if (k.fogMode == 1)
            s << "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
        s << "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
    }
    if (lighting)
    {
        s << "    vec3 color        = " << (cmE ? "vertexColor" : "_glesFrontMaterial.emission") << ".rgb + "
          << (cmAD ? "vertexColor" : "_glesFrontMaterial.ambient") << ".rgb * _glesLightModel.ambient.rgb;\n";
        if (k.lightCount > 0)
        {
            s << "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            const int shown = k.lightCount < 4 ? k.lightCount : 4;
            for (int n = 0; n < shown; ++n)
            {
                s << "    LightSourceParameters light" << n << ";\n"
                  << "    light" << n << ".diffuse = " << "vorel_LightColor" << n << ";\n"
                  << "    light" << n << ".position = " << "vorel_LightPosition" << n << ";\n"
                  << "    light" << n << ".spotDirection = " << "vorel_SpotDirection" << n << ".xyz;\n"
                  << "    light" << n << ".atten = " << "vorel_LightAtten" << n << ";\n";
                const int kind = LightKind(k, n);
                if (kind == 0)
                    s << "    color += computeSpotLight(light" << n << ", eyePosition, eyeNormal, vertexColor);\n";
                else if (kind == 1)
                    s << "    color += computeDirLight(light" << n << ", eyeNormal, vertexColor);\n";
                else
                    s << "    color += computePointLight(light" << n << ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        s << "    float alpha = " << D << ".a;\n" << "    v_color = vec4(color, alpha);\n";
    }
    else
        s << "    v_color = vertexColor;\n";
    s << "}\n";
    return s.str();
}

void WriteCombinerArgument(std::ostream& out, int stage, int part, int operand, int source)
{
    out << "(";
    if (operand == 2 || operand == 3)
        out << "vec4(1.0) - ";
    switch (source)
    {
    case 0: out << "prev"; break;
    case 1: out << "texture"; break;
    case 2: out << "_glesTextureEnvColor" << stage; break;
    case 3: out << "v_color"; break;
    default:
        PrintConsole("Error: Unsupported combiner source %d\n", source);
        out << "vec4(1.0)";
        break;
    }
    out << ")";
    if (operand <= 3)
    {
        if (part == 2)
            out << ".a";
        else if (operand == 0 || operand == 2)
            out << (part == 0 ? ".rgba" : ".rgb");
        else
            out << (part == 0 ? ".aaaa" : ".aaa");
    }
}

void WriteCombinerStatement(std::ostream& out, int stage, uint32_t d, int part)
{
    const int srcB = (int)(d & 3);
    const int operandB = (int)((d >> 2) & 0x3F);
    int op = (int)((d >> 8) & 0xFF);
    const int srcA = (int)((d >> 16) & 3);
    const int operandA = (int)((d >> 18) & 0x3F);
    const int scale = (int)((d >> 24) & 0xFF);
    int srcC = 0, operandC = 0;
    if (op & 0x80)
    {
        srcC = (int)((d >> 8) & 3);
        operandC = (int)(((d >> 11) & 3) << 1) | 1;
        const int form = (int)((d >> 13) & 3);
        if (form == 1)
            op = 8;
        else if (form == 3)
            op = 9;
        else
        {
            if (form == 2)
                VOREL_ERROR("Combiner function not supported by OpenGLES, defaulting to LERP!");
            op = 5;
        }
    }
    if (op == 6 || op == 7)
    {
        // dot3 always writes the whole colour; an alpha-part request writes nothing.
        if (part == 2)
            return;
        part = 0;
    }
    const char* ctor = kPartCtor[part];
    const std::string A = Argument(stage, part, operandA, srcA);
    const std::string B = Argument(stage, part, operandB, srcB);
    out << "        color" << kPartSuffix[part] << " = ";
    switch (op)
    {
    case 0: out << A; break;
    case 1: out << A << " * " << B; break;
    case 2: out << "(" << A << " + " << B << ")"; break;
    case 3: out << "(" << A << " + " << B << " - " << ctor << "(0.5)" << ")"; break;
    case 4: out << "(" << A << " - " << B << ")"; break;
    case 5:
    {
        // The interpolant is argument C read as an alpha.
        out << "mix(" << B << ", " << A << ", " << Argument(stage, 2, operandC, srcC) << ")";
        break;
    }
    case 6:
        out << ctor << "(vec3(4.0 * dot(" << Argument(stage, 1, operandA, srcA) << " - vec3(0.5), "
            << Argument(stage, 1, operandB, srcB) << " - vec3(0.5))), " << Argument(stage, 2, operandA, srcA) << ")";
        break;
    case 7:
        out << ctor << "(4.0 * dot(" << Argument(stage, 1, operandA, srcA) << " - vec3(0.5), "
            << Argument(stage, 1, operandB, srcB) << " - vec3(0.5)))";
        break;
    case 8: out << "(" << A << " * " << Argument(stage, part, operandC, srcC) << " + " << B << ")"; break;
    case 9: out << "(" << A << " * " << Argument(stage, part, operandC, srcC) << " - " << B << ")"; break;
    default:
        PrintConsole("Error: Unsupported combiner operation %d\n", op);
        out << ctor << "(1.0)";
        break;
    }
    if (scale != 1)
        out << " * float(" << scale << ".0)";
    out << ";\n";
}

std::string GenerateFixedFunctionFragmentGlsl(const FixedFunctionStateGLES& k, int version)
{
    const bool es3 = version > 299;
    const char* V = es3 ? "in " : "varying ";
    const char* output = es3 ? "_glesFragColor" : "gl_FragColor";
    std::ostringstream s;
    if (es3)
        s << "#version " << version << " es\n";
    s << V << "lowp vec4 v_color;\n";
    if (k.alphaTestFunc != 0 && k.alphaTestFunc != 8)
        s << "uniform lowp float _glesAlphaTestReference;\n";
    if (k.fogMode > 0)
        s << V << "lowp vec4 _glesFogColorPreMul;\n" << V << "lowp vec4 _glesFogVar;\n";
    for (int i = 0; i < k.stageCount; ++i)
    {
        s << V << TexCoordDeclaration(k, i) << i << ";\n";
        s << (IsCube(k, i) ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") << i << ";\n";
        s << "uniform lowp vec4 _glesTextureEnvColor" << i << ";\n";
    }
    if (es3)
        s << "out lowp vec4 _glesFragColor;\n";
    s << "\nvoid main()\n" << "{\n" << "    lowp vec4 color = v_color;\n";
    for (int i = 0; i < k.stageCount; ++i)
        if (!IsCube(k, i) && k.texGenModes[i] == 2)
            s << "\thighp vec2 v_texCoord" << i << " = v_texGenObjCoord" << i << ".xy / v_texGenObjCoord" << i << ".w;\n";
    for (int j = 0; j < k.stageCount; ++j)
    {
        s << "    {\n        /* Combiner " << j << " */\n";
        s << "        lowp vec4 texture = " << (es3 ? "texture" : (IsCube(k, j) ? "textureCube" : "texture2D"))
          << "(u_sampler" << j << ", v_texCoord" << j << ");\n";
        s << "        lowp vec4 prev = " << (j > 0 ? "color" : "v_color") << ";\n";
        if (k.colorCombiners[j] != k.alphaCombiners[j])
        {
            WriteCombinerStatement(s, j, k.colorCombiners[j], 1);
            WriteCombinerStatement(s, j, k.alphaCombiners[j], 2);
        }
        else
            WriteCombinerStatement(s, j, k.colorCombiners[j], 0);
        s << "    }\n";
    }
    if (k.fogMode > 0)
        s << "    " << output << " = color * _glesFogVar + _glesFogColorPreMul;\n";
    else
        s << "    " << output << " = color;\n";
    static const char* const kFailOperator[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
    if (k.alphaTestFunc == 1)
        s << "        discard;\n";
    else if (k.alphaTestFunc >= 2 && k.alphaTestFunc <= 7)
        s << "    if (color.a " << kFailOperator[k.alphaTestFunc] << "_glesAlphaTestReference)\n" << "        discard;\n";
    s << "}\n";
    return s.str();
}

namespace FixedFunctionGLESDetail
{
void MakeCurrent(unsigned program)
{
    const GlslDeviceValuesGLES* values = GetGlslDeviceValuesGLES();
    if (values && values->state)
        UseProgram(*values->state, program);
    else
        GLES().UseProgram(program);
}

// The part of a key the vertex shader depends on: combiners and the alpha test only shape the
// fragment text.
FixedFunctionStateGLES VertexShaderKey(const FixedFunctionStateGLES& k)
{
    FixedFunctionStateGLES v = k;
    memset(v.colorCombiners, 0xFF, sizeof(v.colorCombiners));
    memset(v.alphaCombiners, 0xFF, sizeof(v.alphaCombiners));
    v.alphaTestFunc = 0xFF;
    return v;
}

// The part the fragment shader depends on: lighting, colour source, points and texture matrices
// only shape the vertex text.
FixedFunctionStateGLES FragmentShaderKey(const FixedFunctionStateGLES& k)
{
    FixedFunctionStateGLES f = k;
    f.lightKinds = 0xFFFFFFFFu;
    f.lightCount = 0xFF;
    f.texMatrixModes = 0xFFFFFFFFu;
    f.flags = 0xFF;
    for (int i = 0; i < 8; ++i)
        if (f.texGenModes[i] != 2)
            f.texGenModes[i] = 0;
    if (f.fogMode > 0)
        f.fogMode = 1;
    return f;
}
} // namespace FixedFunctionGLESDetail

FixedFunctionProgramGLES::FixedFunctionProgramGLES(unsigned vertexShader, unsigned fragmentShader)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader), m_Params(new GpuProgramParameters())
{
    LinkFixedFunctionProgram();
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    if (m_Program && !IsForgettingLostContextNamesGLES())
        GLES().DeleteProgram(m_Program);
    DestroyUniformCache(m_Cache);
    delete m_Params;
}

void FixedFunctionProgramGLES::LinkFixedFunctionProgram()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_Program = GLES().CreateProgram();
    for (const GlslAttributeRowGLES& row : kGlslAttributeTable)
        if (row.location != -1 && row.location < caps.maxVertexAttributes)
            GLES().BindAttribLocation(m_Program, (GLuint)row.location, row.name);
    GLES().AttachShader(m_Program, m_VertexShader);
    GLES().AttachShader(m_Program, m_FragmentShader);
    GLES().LinkProgram(m_Program);
    GLint linked = 0;
    GLES().GetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        LogGlslInfoLog(m_Program, 2, nullptr);
        GLES().DeleteProgram(m_Program);
        m_Program = 0;
        return;
    }
    MakeCurrent(m_Program);
    DiscoverProgramUniforms(m_Program, *m_Params, nullptr, false);
    char name[16];
    for (int i = 0; i < 8; ++i)
    {
        snprintf(name, sizeof(name), "u_sampler%d", i);
        const GLint location = GLES().GetUniformLocation(m_Program, name);
        if (location != -1)
            GLES().Uniform1i(location, i);
    }
    const GlslDeviceValuesGLES* values = GetGlslDeviceValuesGLES();
    if (values && values->setConstantBufferInfo)
        for (const GpuProgramParameters::ConstantBuffer& cb : m_Params->GetConstantBuffers())
            values->setConstantBufferInfo(values->user, cb.nameIndex, cb.size);
    m_Params->Finish();
    CreateUniformCache(m_Cache, *m_Params, -1, -1);
}

void FixedFunctionProgramGLES::Apply(const BuiltinShaderParamValues& builtins,
                                     ConstantBufferManagerGLES* constantBuffers)
{
    MakeCurrent(m_Program);
    if (constantBuffers != nullptr && GetGraphicsCaps().hasUniformBuffers)
        constantBuffers->ResetBindings();
    ApplyBuiltinValues(m_Cache, *m_Params, builtins, nullptr);
}

FixedFunctionCacheGLES::~FixedFunctionCacheGLES()
{
    // The device empties the caches while its context is current; anything left is only freed.
    for (ProgramMap::value_type& entry : m_Programs)
        delete entry.second;
}

unsigned FixedFunctionCacheGLES::GetShader(bool vertex, const FixedFunctionStateGLES& key, int version,
                                           bool uniformBuffers)
{
    ShaderMap& map = vertex ? m_VertexShaders : m_FragmentShaders;
    const FixedFunctionStateGLES shaderKey = vertex ? VertexShaderKey(key) : FragmentShaderKey(key);
    ShaderMap::iterator found = map.find(shaderKey);
    if (found != map.end())
        return found->second;
    std::string text;
    if (vertex)
        text = GenerateFixedFunctionGlsl(key, version, uniformBuffers);
    else
        text = InsertDefaultPrecision(GenerateFixedFunctionFragmentGlsl(key, version));
    unsigned shader = GLES().CreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (!CompileGlslShader(shader, vertex ? 0 : 1, text.c_str()))
    {
        GLES().DeleteShader(shader);
        shader = 0;
    }
    // A failed compile is remembered as 0 so the key is not compiled again on every draw.
    map.insert(ShaderMap::value_type(shaderKey, shader));
    return shader;
}

FixedFunctionProgramGLES* FixedFunctionCacheGLES::GetProgram(const FixedFunctionStateGLES& key, int version,
                                                             bool uniformBuffers)
{
    ProgramMap::iterator found = m_Programs.find(key);
    if (found != m_Programs.end())
        return found->second && found->second->GetProgram() ? found->second : nullptr;
    FixedFunctionProgramGLES* program = nullptr;
    const unsigned vs = GetShader(true, key, version, uniformBuffers);
    const unsigned fs = vs ? GetShader(false, key, version, uniformBuffers) : 0;
    if (vs && fs)
        program = new FixedFunctionProgramGLES(vs, fs);
    m_Programs.insert(ProgramMap::value_type(key, program));
    return program && program->GetProgram() ? program : nullptr;
}

void FixedFunctionCacheGLES::Clear()
{
    for (ProgramMap::value_type& entry : m_Programs)
        delete entry.second;
    m_Programs.clear();
    for (ShaderMap* map : {&m_VertexShaders, &m_FragmentShaders})
    {
        for (ShaderMap::value_type& entry : *map)
            if (entry.second && !IsForgettingLostContextNamesGLES())
                GLES().DeleteShader(entry.second);
        map->clear();
    }
}

void ClearFixedFunctionProgramCache(FixedFunctionCacheGLES& cache)
{
    cache.Clear();
}
