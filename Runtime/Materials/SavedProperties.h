#pragma once

// A material's saved property values, as its file stores them ("VorelPropertySheet"): textures
// with scale and offset, floats, colours and vectors (as authored, never colour-space converted).
// The run-time sheet is built from the shader's defaults and these values. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <map>
#include <string>

class Texture;
namespace Tintscript { class PropertySheet; }

// The property name's field walk (the math types' walks are MathSerialize.h's).
template<>
struct SerializeTraits<FastPropertyName>
{
    static const SerializeKind kKind = kSerializeStruct;
    static const char* GetTypeString() { return "FastPropertyName"; }
};
template<>
struct MayHoldReferences<FastPropertyName> : std::false_type
{
};

// A property name is stored as its text and interned again when read.
template<class TransferFunction>
inline void TransferStructFields(FastPropertyName& data, TransferFunction& transfer)
{
    std::string name;
    if constexpr (!TransferFunction::kIsReading)
        if (data.index != -1)
            name = data.GetName();
    transfer.Transfer(name, "name");
    if constexpr (TransferFunction::kIsReading)
        data.Init(name.c_str());
}

// Meta flag of the two vectors of a saved texture entry.
enum : uint32_t { kMetaTexEnvVector = 0x200000 };

struct VorelTexEnv
{
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "VorelTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", kMetaTexEnvVector);
        transfer.Transfer(m_Offset, "m_Offset", kMetaTexEnvVector);
    }
};

struct VorelPropertySheet
{
    typedef std::map<FastPropertyName, VorelTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBA> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "VorelPropertySheet"; }

    // Writes the saved values into a freshly built sheet: only names the sheet holds receive them.
    void ApplyToSheet(Tintscript::PropertySheet& sheet) const;
    // Adds every property of the shader's default sheet that the record lacks; true when any.
    bool AddNewPropertiesFrom(const Tintscript::PropertySheet& sheet);
    // Adds the other record's entries whose names this one lacks.
    void AddMissingFrom(const VorelPropertySheet& other);
    VorelTexEnv& GetOrAddTexEnv(FastPropertyName name);
    ColorRGBA& GetOrAddColor(FastPropertyName name);
    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
