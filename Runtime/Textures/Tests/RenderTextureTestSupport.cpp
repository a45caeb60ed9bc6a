#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <algorithm>

int RenderTextureLog::ContextOf(const std::string& message) const
{
    for (const LogRecorder::Entry& entry : m_Preprocessed.Entries())
        if (entry.message == message)
            return entry.instanceID;
    return 0;
}

int RenderTextureLog::OfType(LogType type) const
{
    int count = 0;
    for (const LogRecorder::Entry& entry : m_Heard.Entries())
        count += entry.type == type;
    return count;
}

namespace RenderTextureTestDetail
{
int AnswerLinear()
{
    return 1;
}
} // namespace RenderTextureTestDetail

using namespace RenderTextureTestDetail;

ScopedLinearColorSpace::ScopedLinearColorSpace()
    : m_Previous(GetManagerPtrFromContext(ManagerSlot::PlayerSettings)),
      m_StandIn(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault))
{
    SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_StandIn);
    SetActiveColorSpaceQuery(&AnswerLinear);
}

ScopedLinearColorSpace::~ScopedLinearColorSpace()
{
    SetActiveColorSpaceQuery(nullptr);
    SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_Previous);
    DeleteObjectLocked(m_StandIn);
}

void RenderTextureTest::SetUp()
{
    savedCaps = GetGraphicsCaps();
    savedWindow = GetRenderManager().GetWindowRect();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.maxRenderTextureSize = 1 << 20;
    caps.npotRT = 2;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    caps.hasRenderToCubemap = true;
    caps.has3DTexture = true;
    caps.hasRenderTo3D = true;
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasMipMappedRenderTextures = true;
    caps.hasMultiSample = true;
    caps.hasMultiSampleAutoResolve = false;
    caps.hasStencil = true;
    caps.hasHalfFloatFiltering = false;
    caps.noMipMappedCubeRenderTextures = false;
    caps.noMipMappedVolumeRenderTextures = false;
    caps.noSampledRenderTargetDepth = false;
    SetGfxDevice(&device);
    device.CreateBackBuffer(640, 480);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0.0f, 0.0f, 640.0f, 480.0f)));
    RenderTexture::SetEnabled(true);
}

void RenderTextureTest::TearDown()
{
    device.SetActiveRenderTexture(nullptr);
    for (int id : textureIDs)
        DeleteObjectLocked(InstanceIDToObjectNoLock(id));
    textureIDs.clear();
    SetGfxDevice(nullptr);
    GetGraphicsCaps() = savedCaps;
    GetRenderManager().SetWindowRect(savedWindow);
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(savedWindow));
    RenderTexture::SetEnabled(true);
}

RenderTexture* RenderTextureTest::MakeUnawakened()
{
    Object* object = Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault);
    EXPECT_NE(nullptr, object);
    textureIDs.push_back(object->GetInstanceID());
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    return texture;
}

RenderTexture* RenderTextureTest::Make(int width, int height, int colorFormat, int depthFormat)
{
    RenderTexture* texture = MakeUnawakened();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return texture;
}

std::vector<std::string> RenderTextureTest::CallsNamed(const char* name) const
{
    std::vector<std::string> calls;
    const std::string prefix = std::string(name) + "(";
    for (const std::string& entry : const_cast<SteeredRecordingDevice&>(device).Log())
        if (entry.compare(0, prefix.size(), prefix) == 0)
            calls.push_back(entry);
    return calls;
}
