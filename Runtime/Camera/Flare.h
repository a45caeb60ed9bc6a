#pragma once

// Lens flares: the flare asset (class 121: a texture cut into cells and a list of elements), the
// component that places a flare at its game object or at infinity along its forward axis (class
// 123), the component that makes its camera draw flares (class 124), and the process-wide flare
// manager that keeps one entry per registered flare and, per flare-drawing camera, one brightness
// per entry. A camera's render reaches FlareManager::RenderFlares through the flare row of
// CameraRenderHooks. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <map>
#include <vector>

class Camera;
class ChannelAssigns;
class Material;
class Texture;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBA m_Color = ColorRGBA{1.0f, 1.0f, 1.0f, 0.0f};
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 2048);
        transfer.Transfer(m_Position, "m_Position", 2048);
        transfer.Transfer(m_Size, "m_Size", 2048);
        transfer.Transfer(m_Color, "m_Color", 2048);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
    static const char* GetTypeString() { return "FlareElement"; }
};

// One texture cell: left and right u, top and bottom measured downwards from the texture's top.
struct FlareCell
{
    float u0, u1, t0, t1;
};
// The cell of image index i in the layout, with half-texel insets hx and hy.
FlareCell GetFlareCell(int layout, uint32_t index, float hx, float hy);

class Flare : public NamedObject
{
    VOREL_OBJECT_CLASS(Flare, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Flare(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;

    // Draws every element into one dynamic-buffer chunk of 4 vertices per element (quads).
    // position: the flare in view space; colour: the light or component colour.
    void Render(const Vector3f& position, float brightness, const ColorRGBA& color, const ChannelAssigns& channels);

    PPtr<Texture> GetTexture() const { return m_FlareTexture; }
    void SetTexture(PPtr<Texture> texture)
    {
        m_FlareTexture = texture;
        m_HalfTexel[0] = m_HalfTexel[1] = -1.0f;
    }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }

private:
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog;
    float m_HalfTexel[2]; // -1: recompute from the texture
};

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 2048);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 2048);
    transfer.Transfer(m_Elements, "m_Elements", 2048);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

class LensFlare : public Behaviour
{
    VOREL_OBJECT_CLASS(LensFlare, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    LensFlare(MemoryLabel label, ObjectCreationMode mode);
    ~LensFlare() override;

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void OnTransformChanged();

    PPtr<Flare> GetFlare() const { return m_Flare; }
    void SetFlare(PPtr<Flare> flare);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t layers);
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional);
    // The manager entry, -1 while not registered.
    int GetHandle() const { return m_Handle; }

    static void InitializeClass();

private:
    void Refresh();

    PPtr<Flare> m_Flare;
    ColorRGBA m_Color;
    float m_Brightness;
    float m_FadeSpeed;
    uint32_t m_IgnoreLayers;
    bool m_Directional;
    int m_Handle;
};

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    if constexpr (TransferFunction::kIsTypeTree)
        TransferBitFieldTypeTree(transfer, "m_IgnoreLayers", 0);
    else
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

// Makes the camera on its game object draw flares; without a camera it adds and removes nothing.
class FlareLayer : public Behaviour
{
    VOREL_OBJECT_CLASS(FlareLayer, Behaviour)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~FlareLayer() override;
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    int m_CameraID = 0; // the camera added, 0 when none
};

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

struct FlareEntry
{
    ColorRGBA color;
    Vector3f position; // world position, or the forward direction of a directional flare
    PPtr<Flare> flare;
    uint32_t layerBit;
    uint32_t ignoreLayers;
    float brightness;
    float fadeSpeed;
    bool directional;
    bool used;
};

class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int index, PPtr<Flare> flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, uint32_t layerBit, uint32_t ignoreLayers);
    void RemoveFlare(int index);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Updates the current camera's brightness values, then draws its visible flares.
    void RenderFlares();
    void UpdateBrightness(Camera& camera);

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The camera's brightness per entry; null when the camera draws no flares.
    const std::vector<float>* GetBrightness(const Camera& camera) const;
    // The material the flares draw with (made from the built-in flare shader on first use;
    // tests set their own). Not owned when set.
    Material* GetMaterial() const { return m_Material; }
    void SetMaterial(Material* material) { m_Material = material; }
    // Forgets every entry and camera (tests).
    void Clear();

private:
    std::vector<FlareEntry> m_Entries;
    std::map<int, std::vector<float>> m_Cameras; // by camera instance ID
    Material* m_Material = nullptr;
};

FlareManager& GetFlareManager();

// The flare row of the camera render: the flares of a camera whose game object has an enabled
// FlareLayer.
void RenderCameraFlares(Camera& camera);
