#pragma once

// Class 92: draws the registered GUI elements for the camera on its own game object, back to front
// by local z, and answers which element lies under a screen point. A layer whose game object has
// no camera draws nothing and hits nothing. The camera's render sequence reaches Render through
// the GUI layer row of CameraRenderHooks (Runtime/Rendering/CameraRenderHooks.h) that RegisterGUIClasses fills. Main thread only.

#include "Runtime/Objects/Behaviour.h"

class Camera;
class GUIElement;

class GUILayer : public Behaviour
{
    VOREL_OBJECT_CLASS(GUILayer, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Applies the pending registry changes, then draws every element whose layer the camera sees,
    // in ascending local z (equal z in no fixed order).
    void Render();
    // The element under the screen point with the greatest local z (the lowest instance ID among
    // equals), from the registry as of the last render; layer 2 is never hit. Null outside the
    // camera's viewport.
    GUIElement* HitTest(float x, float y);

    // Class hooks: the element registry lives from initialisation to clean-up.
    static void InitializeClass();
    static void CleanupClass();
};

// No fields of its own: the stored form is the behaviour's, under this class's name.
template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The camera's GUI layer draw: the enabled GUILayer on the camera's game object renders.
void RenderGUILayerOfCamera(Camera& camera);
