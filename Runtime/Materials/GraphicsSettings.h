#pragma once

// Class 30: the global manager that lists the shaders always included in a build. At run time it
// only keeps and serializes the list. Its class hooks bring the render manager to its start state
// when the class table is registered and again at clean-up.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class GraphicsSettings : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef DynamicArray<PPtr<Shader>> ShaderArray;

    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    const ShaderArray& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    void SetAlwaysIncludedShaders(const ShaderArray& shaders) { m_AlwaysIncludedShaders = shaders; }

    static void InitializeClass();
    static void CleanupClass();

private:
    ShaderArray m_AlwaysIncludedShaders;
};

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
}
