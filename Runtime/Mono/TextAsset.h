#pragma once

// Class 49: an asset holding a text (the contents of an imported text file) and the base of the
// assets whose text is source code (script assets, shaders).

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"

#include <string>

class TextAsset : public NamedObject
{
    VOREL_OBJECT_CLASS(TextAsset, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Stores the text; unless keepAsIs, a text the managed runtime cannot make a string of is
    // stored with every byte above 126 removed. Always true.
    virtual bool AssignText(const std::string& text, bool keepAsIs);
    virtual bool AssignCheckedText(const std::string& text) { return AssignText(text, false); }
    // The class name the text declares; a plain text asset declares none.
    virtual const std::string& GetScriptClassName() const;

    // Stores the text unchanged (the shader asset's setter).
    void StoreText(const std::string& text) { m_Script = text; }

    const std::string& GetText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

protected:
    std::string m_PathName;
    std::string m_Script;
};

// Whether the scripting runtime can make a managed string of the bytes: set by the runtime's class
// registration (RegisterScriptingClasses). Until then, or with null, no text is accepted as it is,
// so AssignText keeps only the bytes up to 126. The asset's own code does not call the runtime, so
// builds without it (the ThreadSanitizer tree's material tests) compile it alone.
typedef bool (*TextAssetTextCheck)(const char* text, size_t byteCount);
void SetTextAssetTextCheck(TextAssetTextCheck check);

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else
    {
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_PathName, "m_PathName");
    }
}
