#pragma once

// Class 109: the text of a shader program. Stored as a text asset; the two texts below are
// filled at run time, not serialized, and the second answers the text asset's class-name query.

#include "Runtime/Mono/TextAsset.h"

class ProgramSource : public TextAsset
{
    VOREL_OBJECT_CLASS(ProgramSource, TextAsset)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ProgramSource(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    const std::string& GetScriptClassName() const override { return m_SecondText; }
    const std::string& GetFirstText() const { return m_FirstText; }
    void SetFirstText(const std::string& text) { m_FirstText = text; }
    void SetSecondText(const std::string& text) { m_SecondText = text; }

private:
    std::string m_FirstText;
    std::string m_SecondText;
};

// The text asset's fields only.
template<class TransferFunction>
void ProgramSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
