#pragma once

// Thin drawing entry points above the device: procedural draws without vertex buffers, clearing
// the active render target, and the four forwarders through which a pass sets the state values
// that may name shader properties. Each forwarder first checks the device's recording flag: a
// recording device gets the unresolved values and the sheet. The mesh draws (DrawMeshSubsetWithVBO,
// DrawMeshRaw, DrawMeshNowWithTransform, DrawMeshNowWithMatrix, DrawMeshNowCommon) need the mesh
// and live above it, in Runtime/Meshes/MeshDrawing.h. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"


namespace Tintscript { class PropertySheet; }

// Draws vertexCount vertices per instance without geometry; instancing needs the device's support.
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// Draws with counts read by the device from the buffer (device ID 0 or null: refused).
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t argsOffset);
// Bit 1 colour, bit 2 depth, bit 4 stencil.
void ClearRenderTarget(uint32_t clearFlags, const float color[4], float depth, int stencil);

void SetBlendStateWithProperties(const DeviceBlendState* state, const ParserFloatValue& alphaRef,
                                 const Tintscript::PropertySheet* sheet);
void SetMaterialWithProperties(const ParserColorValue& ambient, const ParserColorValue& diffuse,
                               const ParserColorValue& specular, const ParserColorValue& emission,
                               const ParserFloatValue& shininess, const Tintscript::PropertySheet* sheet);
void SetColorWithProperties(const ParserColorValue& color, const Tintscript::PropertySheet* sheet);
void EnableFogWithProperties(int fogMode, const ParserFloatValue& start, const ParserFloatValue& end,
                             const ParserFloatValue& density, const ParserColorValue& color,
                             const Tintscript::PropertySheet* sheet);
