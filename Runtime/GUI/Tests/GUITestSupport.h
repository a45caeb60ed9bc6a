#pragma once

// The GUI tests: the renderers' environment with the camera and GUI classes registered, a camera
// on its own game object over a 200 x 100 window, and a device whose dynamic buffer keeps every
// released chunk (the vertices as position, colour and one texture coordinate), so that a test
// sees what each element drew and in which order.

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <vector>

struct GUIVertexRecord
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

struct GUIChunk
{
    uint32_t channelMask = 0;
    std::vector<GUIVertexRecord> vertices;
    std::vector<uint16_t> indices;
    int draws = 0;
    // The device's view and projection at the chunk's last draw.
    float view[16] = {};
    float projection[16] = {};
    // Smallest and largest vertex position.
    float minX() const;
    float maxX() const;
    float minY() const;
    float maxY() const;
};

class GUIChunkRecorder : public DynamicVBO
{
public:
    bool GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** outVB,
                  void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;

    std::vector<GUIChunk> chunks;
    bool refuse = false;

private:
    uint32_t m_Mask = 0;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

class GUIRecordingDevice : public GfxDeviceRecording
{
public:
    DynamicVBO& GetDynamicVBO() override { return recorder; }
    GUIChunkRecorder recorder;
};

class GUITest : public RenderersTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An element of the class on a new game object at (x, y, local z) with the scale.
    template<class T>
    T* MakeElement(int classID, const Vector3f& position, const Vector3f& scale = Vector3f(0, 0, 1))
    {
        GameObject* go = MakeGameObject("GUI Element");
        Transform* t = go->QueryComponent<Transform>();
        t->SetLocalPosition(position);
        t->SetLocalScale(scale);
        T* element = static_cast<T*>(AddComponentOfClass(*go, classID));
        element->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        return element;
    }
    // A texture element showing the texture over the pixel inset.
    GUITexture* MakeTextureElement(const Vector3f& position, const Rectf& inset, Texture* texture);
    Texture2D* MakeTexture(int width, int height, int flags = 0);

    GUIRecordingDevice device;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    Texture2D* texture = nullptr;
    std::vector<int> assets;
    Rectf savedWindow;
};
