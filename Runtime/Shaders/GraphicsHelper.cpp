#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/Tintscript/PassState.h"

using Tintscript::PropertySheet;
using Tintscript::ReadColorValue;
using Tintscript::ReadFloatValue;

namespace GraphicsHelperDetail
{
// The unresolved literal of a value (what a recording device stores beside the sheet).
inline float LiteralOf(const ParserFloatValue& v)
{
    return v.value;
}

void LiteralColorOf(const ParserColorValue& c, float out[4])
{
    out[0] = c.r.value;
    out[1] = c.g.value;
    out[2] = c.b.value;
    out[3] = c.a.value;
}

void AddProceduralStats(GfxDevice& device, int32_t count)
{
    GfxDeviceStats::Counters& c = device.GetFrameStats().counters;
    c.drawCalls += 1;
    c.triangles += count;
    c.trianglesSent += count;
    c.vertices += count;
}
} // namespace GraphicsHelperDetail

using namespace GraphicsHelperDetail;

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    GfxDevice& device = GetGfxDevice();
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        VOREL_ERROR("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    AddProceduralStats(device, vertexCount * instanceCount);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        VOREL_ERROR("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (buffer == 0)
    {
        VOREL_ERROR("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, buffer, argsOffset);
    AddProceduralStats(device, 1);
}

void ClearRenderTarget(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GetGfxDevice().Clear(clearFlags, color, depth, stencil);
}

void SetBlendStateWithProperties(const DeviceBlendState* state, const ParserFloatValue& alphaRef,
                                 const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetBlendState(state, LiteralOf(alphaRef), sheet);
        return;
    }
    device.SetBlendState(state, ReadFloatValue(alphaRef, sheet));
}

void SetMaterialWithProperties(const ParserColorValue& ambient, const ParserColorValue& diffuse,
                               const ParserColorValue& specular, const ParserColorValue& emission,
                               const ParserFloatValue& shininess, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    float a[4], d[4], s[4], e[4];
    if (device.IsRecording())
    {
        LiteralColorOf(ambient, a);
        LiteralColorOf(diffuse, d);
        LiteralColorOf(specular, s);
        LiteralColorOf(emission, e);
        device.RecordSetMaterial(a, d, s, e, LiteralOf(shininess), sheet);
        return;
    }
    ReadColorValue(ambient, sheet, a);
    ReadColorValue(diffuse, sheet, d);
    ReadColorValue(specular, sheet, s);
    ReadColorValue(emission, sheet, e);
    device.SetMaterial(a, d, s, e, ReadFloatValue(shininess, sheet));
}

void SetColorWithProperties(const ParserColorValue& color, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    float c[4];
    if (device.IsRecording())
    {
        LiteralColorOf(color, c);
        device.RecordSetColor(c, sheet);
        return;
    }
    ReadColorValue(color, sheet, c);
    device.SetColor(c);
}

void EnableFogWithProperties(int fogMode, const ParserFloatValue& start, const ParserFloatValue& end,
                             const ParserFloatValue& density, const ParserColorValue& color,
                             const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    GfxFogParams fog;
    fog.mode = fogMode;
    if (device.IsRecording())
    {
        LiteralColorOf(color, fog.color);
        fog.start = LiteralOf(start);
        fog.end = LiteralOf(end);
        fog.density = LiteralOf(density);
        device.RecordEnableFog(fog, sheet);
        return;
    }
    ReadColorValue(color, sheet, fog.color);
    fog.start = ReadFloatValue(start, sheet);
    fog.end = ReadFloatValue(end, sheet);
    fog.density = ReadFloatValue(density, sheet);
    device.EnableFog(fog);
}
