#pragma once

// Class 130: the base of assets, with the serialized name "m_Name" held as a shared name.

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/SharedNameString.h"

#include <string>

class NamedObject : public EditorExtension
{
    VOREL_OBJECT_CLASS(NamedObject, EditorExtension)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Nothing when the text equals the current name; otherwise a new name under the object's label.
    void SetName(const char* name) override;
    const SharedNameString& GetSharedName() const { return m_Name; }

private:
    SharedNameString m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else
    {
        std::string name;
        if constexpr (!TransferFunction::kIsReading)
            name = m_Name.c_str();
        // The string field is followed by its alignment.
        transfer.Transfer(name, "m_Name", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsReading)
            m_Name.Set(name.c_str(), GetMemoryLabel());
    }
}
