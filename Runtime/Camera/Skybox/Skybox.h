#pragma once

// Class 45: a behaviour that gives its camera a skybox material of its own, and the drawing of a
// skybox material as an infinitely distant cube around a camera. Main thread only.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Material;

class Skybox : public Behaviour
{
    VOREL_OBJECT_CLASS(Skybox, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The material the reference resolves to, or null.
    Material* GetMaterial() const;
    // Null stores no reference.
    void SetMaterial(Material* material);

private:
    PPtr<Material> m_CustomSkybox;
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 2048);
}

// The material of an enabled Skybox with a material on the camera's game object, else the render
// settings' skybox material (null without either).
Material* GetCameraSkyboxMaterial(const Camera& camera);
// Draws the material around the camera; nothing for a null material.
void RenderSkybox(Material* material, const Camera& camera);
// Adds the class's registration hook (once) before the class registry is built.
void RegisterSkyboxClass();
