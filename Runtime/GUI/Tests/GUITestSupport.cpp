#include "Runtime/GUI/Tests/GUITestSupport.h"

#include "Runtime/GUI/DrawGUITexture.h"
#include "Runtime/GUI/GUIRegistration.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cstring>

namespace GUITestDetail
{
// Before the materials' environment starts the object model.
const bool s_Registered = (RegisterCameraClasses(), RegisterFontClass(), RegisterGUIClasses(), true);

template<class F>
float Extreme(const std::vector<GUIVertexRecord>& vertices, F pick, bool lowest)
{
    float best = vertices.empty() ? 0.0f : pick(vertices[0]);
    for (const GUIVertexRecord& v : vertices)
        best = lowest ? std::min(best, pick(v)) : std::max(best, pick(v));
    return best;
}
} // namespace GUITestDetail

using namespace GUITestDetail;

float GUIChunk::minX() const { return Extreme(vertices, [](const GUIVertexRecord& v) { return v.x; }, true); }
float GUIChunk::maxX() const { return Extreme(vertices, [](const GUIVertexRecord& v) { return v.x; }, false); }
float GUIChunk::minY() const { return Extreme(vertices, [](const GUIVertexRecord& v) { return v.y; }, true); }
float GUIChunk::maxY() const { return Extreme(vertices, [](const GUIVertexRecord& v) { return v.y; }, false); }

bool GUIChunkRecorder::GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, RenderMode, void** outVB,
                                void** outIB)
{
    if (refuse)
        return false;
    m_Mask = mask;
    m_Vertices.assign(size_t(GetDynamicChunkStride(mask)) * maxVertices, 0);
    m_Indices.assign(maxIndices, 0);
    *outVB = m_Vertices.data();
    *outIB = m_Indices.data();
    return true;
}

void GUIChunkRecorder::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    GUIChunk chunk;
    chunk.channelMask = m_Mask;
    if (GetDynamicChunkStride(m_Mask) == sizeof(GUIVertexRecord))
    {
        chunk.vertices.resize(actualVertices);
        std::memcpy(chunk.vertices.data(), m_Vertices.data(), actualVertices * sizeof(GUIVertexRecord));
    }
    chunk.indices.assign(m_Indices.begin(), m_Indices.begin() + actualIndices);
    chunks.push_back(chunk);
}

void GUIChunkRecorder::DrawChunk(const ChannelAssigns&)
{
    if (chunks.empty())
        return;
    GUIChunk& chunk = chunks.back();
    ++chunk.draws;
    std::memcpy(chunk.view, GetGfxDevice().GetViewMatrix(), sizeof(chunk.view));
    std::memcpy(chunk.projection, GetGfxDevice().GetProjectionMatrix(), sizeof(chunk.projection));
}

void GUITest::SetUp()
{
    RenderersTest::SetUp();
    SetGfxDevice(&device);
    savedWindow = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 100));
    GameObject* go = MakeGameObject("GUI Camera");
    camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
    camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    layer = static_cast<GUILayer*>(AddComponentOfClass(*go, ClassID::GUILayer));
    layer->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    texture = MakeTexture(64, 64);
    // Whatever earlier tests left queued is applied before this test's elements exist.
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->ApplyPendingChanges();
}

void GUITest::TearDown()
{
    RenderersTest::TearDown();
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->ApplyPendingChanges();
    for (int id : assets)
        if (Object* o = InstanceIDToObjectNoLock(id))
            DeleteObjectLocked(o);
    assets.clear();
    SetGUITextureShader(nullptr);
    GetRenderManager().SetWindowRect(savedWindow);
    SetGfxDevice(&MaterialsTestDevice());
}

Texture2D* GUITest::MakeTexture(int width, int height, int flags)
{
    Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    assets.push_back(t->GetInstanceID());
    EXPECT_TRUE(t->InitTexture(width, height, kTexFormatRGBA32, flags));
    t->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    t->UploadTexture(true);
    return t;
}

GUITexture* GUITest::MakeTextureElement(const Vector3f& position, const Rectf& inset, Texture* shown)
{
    GUITexture* element = MakeElement<GUITexture>(ClassID::GUITexture, position);
    element->SetPixelInset(inset);
    element->SetTexture(shown);
    return element;
}
