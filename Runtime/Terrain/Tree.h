#pragma once

// Class 193: marks a game object as a tree (terrain tree prototypes are prefabs carrying it). Every
// time the game object's mesh renderer is about to be drawn ("OnWillRenderObject"), it hands the
// renderer the wind of the scene's wind zones at the renderer's bounds, turned into the tree's own
// space, as the renderer's only block property "_Wind". Stored form: the Component part alone.
// Main thread only.

#include "Runtime/Objects/Component.h"

class Tree : public Component
{
    VOREL_OBJECT_CLASS(Tree, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // The game object's receivers of "OnWillRenderObject" include this one.
    uint32_t GetMessageMask() override;
    // The message's work: without a MeshRenderer (exactly that class) on the game object, nothing.
    void OnWillRenderObject();

    // The interned shader property name "_Wind" (the tree renderer uses it too).
    static int GetWindPropertyName();
    // Class hook: the "OnWillRenderObject" handler.
    static void InitializeClass();
};

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
