#pragma once

// Halos: soft glows drawn as camera-facing fans of eight triangles around a point. The Halo
// component (class 122) keeps a record in the scene's halo manager (class 127, manager slot 19),
// which registers itself with the render manager at queue 3000 and draws every record of a camera
// into one dynamic-buffer chunk with one draw call. HaloLayer (class 125) has no effect. Main
// thread only.

#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Image.h"

#include <vector>

class HaloManager;
class Material;

struct HaloRecord
{
    Vector3f position;
    ColorRGBA32 color;
    float size;
    int handle;
    uint32_t layerMask;
};

// A handle into the scene's halo manager that remembers which manager issued it: a holder that
// outlives its scene (or sees another manager) takes a new handle instead of touching a record
// of the new manager that has the same number. Used by halos and by lights that draw a halo.
class HaloHandle
{
public:
    // Updates the holder's record in the current manager, registering first when needed; with no
    // manager the handle is dropped.
    void Update(const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask);
    // Deletes the record from the manager that issued it, if that manager still exists.
    void Release();
    int GetHandle() const { return m_Handle; }
    bool IsRegistered() const { return m_Handle != 0; }

private:
    int m_Handle = 0;
    int m_ManagerID = 0;
};

// The same for holders that keep the two numbers themselves (lights).
void UpdateHaloRecord(int& handle, int& managerID, const Vector3f& position, const ColorRGBA32& color, float size,
                      uint32_t layerMask);
void DeleteHaloRecord(int& handle, int& managerID);

class Halo : public Behaviour
{
    VOREL_OBJECT_CLASS(Halo, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Halo(MemoryLabel label, ObjectCreationMode mode);
    ~Halo() override;

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void OnTransformChanged();

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetHandle() const { return m_Handle.GetHandle(); }

    static void InitializeClass();

private:
    void Refresh();

    ColorRGBA32 m_Color;
    float m_Size;
    HaloHandle m_Handle;
    bool m_Registered = false;
};

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferColorRGBA32(transfer, m_Color, "m_Color", 2048);
    transfer.Transfer(m_Size, "m_Size", 2048);
}

// No effect: kept so that stored cameras with the component load.
class HaloLayer : public Behaviour
{
    VOREL_OBJECT_CLASS(HaloLayer, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

class HaloManager : public LevelGameManager, public Renderable
{
    VOREL_OBJECT_CLASS(HaloManager, LevelGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kRenderQueue = 3000,
        kMaxHalos = 3120,
        kVerticesPerHalo = 21
    };

    HaloManager(MemoryLabel label, ObjectCreationMode mode);
    ~HaloManager() override;

    void AfterLoad(AwakeFromLoadMode mode) override;

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask);
    void DeleteHalo(int handle);
    const std::vector<HaloRecord>& GetHalos() const { return m_Halos; }

    void RenderRenderable(const CullResults& results) override;

private:
    std::vector<HaloRecord> m_Halos;
    bool m_Registered = false;
};

template<class TransferFunction>
void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The manager in scene slot 19; null when the scene has none.
HaloManager* GetHaloManager();
// The material of the built-in halo shader, made on the first call that finds the shader through
// the shader name map, else in the built-in resources; null while the shader is missing.
Material* GetHaloMaterial();
// Sets the halo material (tests; null forgets it). Not owned.
void SetHaloMaterial(Material* material);

// The faded colour of a halo at view depth z (negative in front) with size s: from 0 at distance
// s to the full colour at 2s.
ColorRGBA32 FadeHaloColor(const ColorRGBA32& color, float z, float size);
