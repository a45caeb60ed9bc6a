#pragma once

// Class 94, global manager slot 4: every shader of the built game by name. Read with the other
// global managers; the name map never changes afterwards. Old shader names are still found
// through a fixed table. Main thread only.

#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/GameManager.h"

#include <cstring>
#include <map>
#include <string>

// Orders two counted byte strings: the first differing byte (unsigned) decides, else the
// shorter comes first. Negative, zero or positive.
int CompareNamesLexicographic(const char* a, size_t aLength, const char* b, size_t bLength);
inline int CompareNamesLexicographic(const std::string& a, const std::string& b)
{
    return CompareNamesLexicographic(a.data(), a.size(), b.data(), b.size());
}

struct NameLexicographicLess
{
    bool operator()(const std::string& a, const std::string& b) const { return CompareNamesLexicographic(a, b) < 0; }
};

struct ShaderReferenceLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

// The current name of an old shader name, or null.
const char* GetLegacyShaderName(const std::string& name);

// The serialized shader map: reference -> name, with the name -> reference index rebuilt after
// every read.
struct NameToObjectMap
{
    typedef std::map<PPtr<Shader>, std::string, ShaderReferenceLess> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>, NameLexicographicLess> NameToObject;

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    // Adds a shader under a name unless the shader is already listed.
    void Add(Shader* shader, const std::string& name);
    void RebuildNameIndex();
    Shader* Find(const std::string& name) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
            RebuildNameIndex();
    }
};

class ScriptMapper : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    bool BooleanClassQuery() const override { return true; }

    // The shader of that name, else of its current name when it is an old one; null when none.
    Shader* FindShader(const std::string& name) const;
    void AddShader(Shader* shader, const std::string& name);
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

ScriptMapper* GetScriptMapperPtr();

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}
