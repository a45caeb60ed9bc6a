#include "Runtime/UI/CanvasModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/ModuleHooks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIRenderer.h"

void RegisterCanvasClasses()
{
#define VOREL_REGISTER_CANVAS_CLASS(name)                                                               \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_REGISTER_CANVAS_CLASS(UI::UIRenderer)
    VOREL_REGISTER_CANVAS_CLASS(UI::RectTransform)
    VOREL_REGISTER_CANVAS_CLASS(UI::Canvas)
#undef VOREL_REGISTER_CANVAS_CLASS
}

void RegisterCanvasModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterCanvasClasses, nullptr});
}
