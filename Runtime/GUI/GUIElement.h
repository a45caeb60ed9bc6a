#pragma once

// Class 133 (abstract): the legacy screen overlays. An element is placed by its game object's
// Transform (world x and y are viewport coordinates, the world scale a size in viewport units,
// the local z orders front to back) and is drawn by every camera that carries a GUILayer, not by
// the render loops. Enabled elements enter the process-wide registry through a list of pending
// changes that each GUILayer::Render applies, so enabling and disabling cost one appended record.
// Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>

class Camera;

class GUIElement : public Behaviour
{
    VOREL_OBJECT_CLASS(GUIElement, Behaviour)

public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Queue an add or a remove record of this element.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws into the camera's pixel rectangle (zero origin).
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The rectangle the element covers, in pixels of the camera rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // x <= px < x + width and y <= py < y + height of GetScreenRect.
    bool HitTest(float x, float y, const Rectf& cameraRect);
    // The camera's pixel rectangle with zero origin, or (0, 0, window width, window height)
    // without a camera.
    static Rectf GetCameraScreenRect(const Camera* camera);
};

// The instance IDs of the enabled elements, ascending, and the changes not applied yet. Created by
// the GUILayer class initialisation, destroyed by its clean-up; the set's nodes come from a pool
// of tree nodes that lives as long as the registry.
class GUIElementRegistry
{
public:
    GUIElementRegistry();
    ~GUIElementRegistry();
    GUIElementRegistry(const GUIElementRegistry&) = delete;
    GUIElementRegistry& operator=(const GUIElementRegistry&) = delete;

    void QueueChange(bool add, int32_t instanceID);
    // Applies the records in order (an add of a present ID and a remove of an absent one change
    // nothing), then empties the list.
    void ApplyPendingChanges();

    size_t GetElementCount() const;
    size_t GetPendingCount() const;
    // Copies the set, ascending, into out (room for GetElementCount() IDs).
    void CopyElements(int32_t* out) const;

private:
    struct Storage;
    Storage* m_Storage;
};

// Null outside the GUILayer class's lifetime.
GUIElementRegistry* GetGUIElementRegistry();
void CreateGUIElementRegistry();
void DestroyGUIElementRegistry();
