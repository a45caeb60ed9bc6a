#include "Runtime/UI/CanvasManager.h"

#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>

namespace CanvasManagerDetail
{
CanvasManager* s_Manager = nullptr;

void SetGUIZTestMode(float value)
{
    static const FastPropertyName kName("vorel_GUIZTestMode");
    if (Tintscript::PropertySheet* sheet = Tintscript::GetGlobalProperties())
        sheet->SetFloat(kName, value);
}
} // namespace CanvasManagerDetail

using namespace CanvasManagerDetail;

void CreateCanvasManager()
{
    if (!s_Manager)
    {
        s_Manager = new CanvasManager();
        s_Manager->reserve(1);
    }
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.CanvasUpdate = &CanvasLayoutHook;
    callbacks.CanvasRenderScreenSpaceCamera = &CanvasWorldRenderHook;
    callbacks.CanvasRenderOverlay = &CanvasOverlayRenderHook;
}

void DestroyCanvasManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

CanvasManager* GetCanvasManager()
{
    return s_Manager;
}

void AddRootCanvas(UI::Canvas* canvas)
{
    if (!s_Manager)
        return;
    const float depth = canvas->GetDepth();
    auto it = std::find_if(s_Manager->begin(), s_Manager->end(),
                           [depth](const UI::Canvas* c) { return c->GetDepth() < depth; });
    s_Manager->insert(it, canvas);
}

void RemoveRootCanvas(UI::Canvas* canvas)
{
    if (!s_Manager)
        return;
    auto it = std::find(s_Manager->begin(), s_Manager->end(), canvas);
    if (it != s_Manager->end())
        s_Manager->erase(it);
}

void SortRootCanvases()
{
    if (s_Manager)
        std::sort(s_Manager->begin(), s_Manager->end(),
                  [](const UI::Canvas* a, const UI::Canvas* b) { return a->GetDepth() > b->GetDepth(); });
}

void CanvasLayoutHook()
{
    if (!s_Manager)
        return;
    for (size_t i = 0; i < s_Manager->size(); ++i)
        (*s_Manager)[i]->LayoutOverlay();
}

void CanvasWorldRenderHook()
{
    SetGUIZTestMode(4.0f);
    if (!s_Manager)
        return;
    for (size_t i = 0; i < s_Manager->size(); ++i)
        if ((*s_Manager)[i]->GetRenderMode() == UI::Canvas::kCameras)
            (*s_Manager)[i]->QueueForCameras(nullptr);
}

void CanvasOverlayRenderHook()
{
    SetGUIZTestMode(8.0f);
    if (!s_Manager)
        return;
    for (size_t i = 0; i < s_Manager->size(); ++i)
        if ((*s_Manager)[i]->GetRenderMode() == UI::Canvas::kScreenOverlay)
            (*s_Manager)[i]->DrawOverlay();
}
