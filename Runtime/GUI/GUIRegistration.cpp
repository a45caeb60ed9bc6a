#include "Runtime/GUI/GUIRegistration.h"

#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/CameraRenderHooks.h"

#define VOREL_GUI_IMPLEMENTED_CLASSES(X) X(GUIElement) X(GUILayer) X(GUITexture) X(GUIText)

namespace GUIRegistrationDetail
{
void RegisterGUIClassImplementations()
{
#define VOREL_REGISTER_GUI_IMPLEMENTATION(name)                                                         \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_GUI_IMPLEMENTED_CLASSES(VOREL_REGISTER_GUI_IMPLEMENTATION)
#undef VOREL_REGISTER_GUI_IMPLEMENTATION
}
} // namespace GUIRegistrationDetail

void RegisterGUIClasses()
{
    GetCameraRenderHooks().RenderGUILayer = &RenderGUILayerOfCamera;
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&GUIRegistrationDetail::RegisterGUIClassImplementations);
}
