#include "Runtime/Materials/GraphicsSettings.h"

#include "Runtime/Rendering/RenderManager.h"

GraphicsSettings::GraphicsSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(kMemRenderer)
{
}

GraphicsSettings::~GraphicsSettings()
{
    m_AlwaysIncludedShaders.ClearAndFree();
}

// The render manager lives for the whole process (its readers hold it by reference); the class
// hooks give every engine start and shut-down a manager in its start state.
void GraphicsSettings::InitializeClass()
{
    GetRenderManager().Reset();
}

void GraphicsSettings::CleanupClass()
{
    GetRenderManager().Reset();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)
VOREL_IMPLEMENT_CLASS(GraphicsSettings, &GraphicsSettings::InitializeClass, nullptr, &GraphicsSettings::CleanupClass)
