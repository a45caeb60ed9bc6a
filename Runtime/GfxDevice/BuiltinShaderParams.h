#pragma once

// Values the engine supplies to shaders by name (built-in values): the name tables, the device's
// value block, the per-program record of where per-object matrices land, the vertex-channel
// assignment record, device projection conversion and the vertex-light values.

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"

#include <string>

enum
{
    kShaderVecCount = 118,
    kShaderMatCount = 15,
    kShaderTexEnvCount = 14,
    kShaderInstanceMatCount = 15,
    kShaderInstanceVecCount = 1,
    kBuiltinParamIndexCount = kShaderInstanceMatCount + kShaderInstanceVecCount
};

// Vector numbers the device writes directly.
enum BuiltinShaderVectorParam
{
    kShaderVecLight0Diffuse = 0,
    kShaderVecLight0Position = 8,
    kShaderVecLight0SpotDirection = 16,
    kShaderVecLight0Atten = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecScreenParams = 37,
    kShaderVecTime = 63,
    kShaderVecFogColor = 116,
    kShaderVecFogParams = 117
};

enum BuiltinShaderMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatWorld2Shadow = 5,
    kShaderMatProjector = 10,
    kShaderMatProjectorDistance = 11,
    kShaderMatProjectorClip = 12,
    kShaderMatGUIClipTexture = 13
};

enum BuiltinShaderInstanceMatrixParam
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatTexture0 = 6,
    kShaderInstanceMatNormalMatrix = 14,
    kShaderInstanceVecScale = 15 // entry of the vorel_Scale vector in BuiltinShaderParamIndices
};

// Built once by the first property-name interning, freed at shader shutdown.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

bool IsBuiltinVectorParam(const char* name, int& index);
bool IsBuiltinMatrixParam(const char* name, int& index);
bool IsBuiltinTexEnvParam(const char* name, int& index);
bool IsPerObjectMatrixParam(const char* name, int& index);
bool IsPerObjectVectorParam(const char* name, int& index);

// The index of a built-in vector or matrix by its shader name, or -1 for a name that is not built in.
// A lookup per call: code that sets a parameter every frame keeps the index.
int FindBuiltinVectorParam(const char* name);
int FindBuiltinMatrixParam(const char* name);

// The canonical names; callers pass valid indices.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetPerObjectMatrixParamName(int index);
const char* GetPerObjectVectorParamName(int index);

class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int i) const { return m_Vectors[i]; }
    Vector4f& GetWritableVectorParam(int i) { return m_Vectors[i]; }
    void SetVectorParam(int i, const Vector4f& v) { m_Vectors[i] = v; }
    const Matrix4x4f& GetMatrixParam(int i) const { return m_Matrices[i]; }
    Matrix4x4f& GetWritableMatrixParam(int i) { return m_Matrices[i]; }
    void SetMatrixParam(int i, const Matrix4x4f& m) { m_Matrices[i] = m; }
    Tintscript::TexEnv& GetWritableTexEnvParam(int i) { return m_TexEnvs[i]; }
    const Tintscript::TexEnv& GetTexEnvParam(int i) const { return m_TexEnvs[i]; }
    const Vector4f& GetInstanceVectorParam() const { return m_ScaleVector; }
    void SetInstanceVectorParam(const Vector4f& v) { m_ScaleVector = v; }

    // By shader name (one lookup per call); a name that is not built in is ignored.
    void SetVectorParamByName(const char* name, const Vector4f& v);
    void SetMatrixParamByName(const char* name, const Matrix4x4f& m);

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
    Tintscript::TexEnv m_TexEnvs[kShaderTexEnvCount];
    Vector4f m_ScaleVector;
};

struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        int32_t gpuIndex;       // -1 unset
        int16_t rows;
        int16_t cols;           // not written for the vector entry
        int32_t constantBuffer; // -1 none
    };
    MatrixParamData mat[kBuiltinParamIndexCount];

    BuiltinShaderParamIndices();
    bool SetMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbID);
    bool SetVectorParam(const char* name, int gpuIndex, int dim, int cbID);
};

// Binding of source vertex channels to program input targets.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTangent,
    kShaderChannelCount
};

enum { kVertexCompCount = 29 };

class ChannelAssigns
{
public:
    ChannelAssigns();
    void Bind(int source, int target);
    void Unbind(int target);
    void RecalculateIsDirect();

    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    int GetSourceForTarget(int target) const { return m_Channels[target] == 255 ? -1 : m_Channels[target]; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }
    bool operator==(const ChannelAssigns& other) const;

private:
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    uint8_t m_Channels[kVertexCompCount];
    bool m_DirectlyWired;
};

// Position of the (case-insensitive) channel word among "VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1", "TANGENT", or -1.
int GetShaderChannelFromName(const std::string& name);

// Converts a projection matrix to the device's clip convention (nothing on GL clip space).
void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLClipSpace, bool invertY);

class GfxDevice;
// Fills the built-in light vectors of one light from the device's view matrix.
void ComputeVertexLightValues(GfxDevice& device, int light, const GfxVertexLight& data);
