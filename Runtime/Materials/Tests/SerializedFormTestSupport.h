#pragma once

// Byte fixtures written by hand from the layout tables: little-endian words, strings as length,
// bytes and padding to 4, and the round trip through the binary visitors (StoredBytesTestSupport.h).

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct Bytes
{
    std::vector<uint8_t> data;
    Bytes& Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(w >> (8 * i)));
        return *this;
    }
    Bytes& Int(int32_t v) { return Word(uint32_t(v)); }
    Bytes& Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return Word(w);
    }
    Bytes& Byte(uint8_t b)
    {
        data.push_back(b);
        return *this;
    }
    Bytes& Align()
    {
        while (data.size() % 4)
            data.push_back(0);
        return *this;
    }
    Bytes& String(const std::string& s)
    {
        Word(uint32_t(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return Align();
    }
    // An object reference outside files: (instance ID, 0).
    Bytes& Reference(int32_t instanceID) { return Int(instanceID).Int(0); }
};

inline const TypeTree* Node(const TypeTree& tree, const char* path)
{
    return FindTypeTreeByPath(tree, path);
}

// The fixtures of the asset classes, from the layout tables.
inline Bytes MaterialFixture()
{
    Bytes b;
    b.String("Mat");                                // m_Name
    b.Reference(4321);                              // m_Shader
    b.Int(2).String("KW_ONE").String("KW_TWO");     // m_ShaderKeywords
    b.Int(2500);                                    // m_CustomRenderQueue
    // m_SavedProperties: one texture (reference, scale, offset), one float, one colour.
    b.Int(1).String("_MainTex").Reference(77).Float(2).Float(3).Float(0.5f).Float(0.25f);
    b.Int(1).String("_Glossiness").Float(0.75f);
    b.Int(1).String("_Color").Float(0.1f).Float(0.2f).Float(0.3f).Float(0.4f);
    return b;
}

inline const char* ShaderFixtureText() { return "Shader \"S\" { SubShader { Pass { } } }"; }

inline Bytes ShaderFixture()
{
    Bytes b;
    b.String("S").String(ShaderFixtureText()).String("Assets/S.shader");
    b.Int(2).Reference(1234).Reference(5678);      // m_Dependencies
    b.Byte(1).Align();                             // m_ShaderIsBaked
    return b;
}

inline Bytes ScriptMapperFixture()
{
    Bytes b;
    // The global game manager part holds no fields; then the map: 3 pairs, one reference twice.
    b.Int(3);
    b.Reference(900).String("Diffuse");
    b.Reference(950).String("Specular");
    b.Reference(900).String("Other");
    return b;
}

inline Bytes ComputeShaderFixture()
{
    Bytes b;
    b.String("Kernels");
    b.Int(1);                                       // kernels
    b.String("CSMain");                             //   name
    b.Int(1).String("Globals").Int(0);              //   cbs
    b.Int(1).String("_Input").Int(1);               //   textures
    b.Int(1).Int(3).Int(2);                         //   builtinSamplers
    b.Int(0);                                       //   inBuffers
    b.Int(1).String("_Result").Int(0);              //   outBuffers
    b.Int(5).Byte(9).Byte(8).Byte(7).Byte(6).Byte(5).Align(); // code
    b.Int(1);                                       // constantBuffers
    b.String("Globals").Int(32);
    b.Int(2);
    b.String("_Scale").Int(0).Int(0).Int(1).Int(1).Int(4);
    b.String("_Offset").Int(0).Int(16).Int(1).Int(1).Int(4);
    return b;
}

inline Bytes ProgramSourceFixture()
{
    Bytes b;
    b.String("Program").String("!!GLES\nvoid main() {}\n").String("Assets/P.glsl");
    return b;
}
