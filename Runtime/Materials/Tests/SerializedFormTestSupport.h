#pragma once

// Byte fixtures of the asset classes written by hand from the layout tables, built and read back
// with StoredBytesTestSupport.h.

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

inline const TypeTree* Node(const TypeTree& tree, const char* path)
{
    return FindTypeTreeByPath(tree, path);
}

// The fixtures of the asset classes, from the layout tables.
inline StoredBytes MaterialFixture()
{
    StoredBytes b;
    b.Str("Mat");                                   // m_Name
    b.Ref(4321);                                    // m_Shader
    b.I32(2).Str("KW_ONE").Str("KW_TWO");           // m_ShaderKeywords
    b.I32(2500);                                    // m_CustomRenderQueue
    // m_SavedProperties: one texture (reference, scale, offset), one float, one colour.
    b.I32(1).Str("_MainTex").Ref(77).F32(2).F32(3).F32(0.5f).F32(0.25f);
    b.I32(1).Str("_Glossiness").F32(0.75f);
    b.I32(1).Str("_Color").F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    return b;
}

inline const char* ShaderFixtureText() { return "Shader \"S\" { SubShader { Pass { } } }"; }

inline StoredBytes ShaderFixture()
{
    StoredBytes b;
    b.Str("S").Str(ShaderFixtureText()).Str("Assets/S.shader");
    b.I32(2).Ref(1234).Ref(5678);                  // m_Dependencies
    b.U8(1).Align();                               // m_ShaderIsBaked
    return b;
}

inline StoredBytes ScriptMapperFixture()
{
    StoredBytes b;
    // The global game manager part holds no fields; then the map: 3 pairs, one reference twice.
    b.I32(3);
    b.Ref(900).Str("Diffuse");
    b.Ref(950).Str("Specular");
    b.Ref(900).Str("Other");
    return b;
}

inline StoredBytes ComputeShaderFixture()
{
    StoredBytes b;
    b.Str("Kernels");
    b.I32(1);                                       // kernels
    b.Str("CSMain");                                //   name
    b.I32(1).Str("Globals").I32(0);                 //   cbs
    b.I32(1).Str("_Input").I32(1);                  //   textures
    b.I32(1).I32(3).I32(2);                         //   builtinSamplers
    b.I32(0);                                       //   inBuffers
    b.I32(1).Str("_Result").I32(0);                 //   outBuffers
    b.I32(5).U8(9).U8(8).U8(7).U8(6).U8(5).Align(); // code
    b.I32(1);                                       // constantBuffers
    b.Str("Globals").I32(32);
    b.I32(2);
    b.Str("_Scale").I32(0).I32(0).I32(1).I32(1).I32(4);
    b.Str("_Offset").I32(0).I32(16).I32(1).I32(1).I32(4);
    return b;
}

inline StoredBytes ProgramSourceFixture()
{
    StoredBytes b;
    b.Str("Program").Str("!!GLES\nvoid main() {}\n").Str("Assets/P.glsl");
    return b;
}
