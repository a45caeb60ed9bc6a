#pragma once

// Class 120: a polyline drawn as a flat ribbon facing the camera, its width and colour running
// from the first point to the last. Nothing is kept on the device: each camera's draw builds the
// strip in that camera's space straight into the dynamic vertex buffer (BuildLineStrip). The
// renderer is in the scene only while it holds two or more points; every setter queues it for
// the pending update and marks it dirty. Main thread only.

#include "Runtime/Camera/LineBuilder.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/ColorRGBA32Transfer.h"

class LineRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(LineRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    // Script counts above this are refused (the point array would otherwise be unbounded).
    enum { kMaxVertexCount = 65535 };

    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    void Reset() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // Negative counts log and become 0; counts above kMaxVertexCount log and change nothing.
    void SetVertexCount(int count);
    // An index outside the points logs and changes nothing.
    void SetPosition(int index, const Vector3f& position);
    void SetUseWorldSpace(bool worldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float start, float end);
    void SetColors(const ColorRGBA32& start, const ColorRGBA32& end);
    // The script API's colour store: nothing is queued or marked (the colours are read per draw).
    void StoreColors(const ColorRGBA32& start, const ColorRGBA32& end)
    {
        m_Parameters.m_StartColor = start;
        m_Parameters.m_EndColor = end;
    }
    const LineParameters& GetParameters() const { return m_Parameters; }
    int GetVertexCount() const { return int(m_Positions.size()); }
    const Vector3f& GetPosition(int index) const { return m_Positions[size_t(index)]; }

    static void InitializeClass();

private:
    bool m_UseWorldSpace;
    LineParameters m_Parameters;
    DynamicArray<Vector3f> m_Positions;
};

// The points' temporary copy of one draw: on the stack up to 124 blocks of 16 bytes, else in
// temporary memory (16-byte aligned), freed with the copy.
class LineStripPointCopy
{
public:
    explicit LineStripPointCopy(int count);
    ~LineStripPointCopy();
    LineStripPointCopy(const LineStripPointCopy&) = delete;
    LineStripPointCopy& operator=(const LineStripPointCopy&) = delete;
    Vector3f* Get() const { return m_Points; }
    bool OnStack() const { return m_Heap == nullptr; }

private:
    alignas(16) unsigned char m_Stack[124 * 16];
    Vector3f* m_Points = nullptr;
    Vector3f* m_Heap = nullptr;
};

// Builds the strip of the points in the current camera's space into the device's dynamic vertex
// buffer and draws it with the world matrix set to the camera-to-world matrix. False (nothing
// drawn) without a current camera or when the buffer refuses the chunk.
bool DrawCameraFacingStrip(LineParameters& parameters, const Vector3f* points, int count, float scratchBounds[6],
                           const MaterialPropertyBlock* properties, const ChannelAssigns& channels);

// Adds the line and trail renderer classes' registration hook (once).
void RegisterLineAndTrailRendererClasses();


template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField("m_Positions", "vector", &m_Positions, 2048);
        transfer.BeginArray("Array", "Array", nullptr, 0);
        Vector3f element(0.0f, 0.0f, 0.0f);
        transfer.Transfer(element, "data", 0x200000);
        transfer.EndArray();
        transfer.EndField();
        transfer.BeginField("m_Parameters", "LineParameters", &m_Parameters, 2048);
        transfer.Transfer(m_Parameters.startWidth, "startWidth", 2048);
        transfer.Transfer(m_Parameters.endWidth, "endWidth", 2048);
        TransferColorRGBA32(transfer, m_Parameters.m_StartColor, "m_StartColor", 2048);
        TransferColorRGBA32(transfer, m_Parameters.m_EndColor, "m_EndColor", 2048);
        transfer.EndField();
    }
    else if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Positions, "m_Positions", 2048);
        transfer.Transfer(m_Parameters.startWidth, "startWidth", 2048);
        transfer.Transfer(m_Parameters.endWidth, "endWidth", 2048);
        TransferColorRGBA32(transfer, m_Parameters.m_StartColor, "m_StartColor", 2048);
        TransferColorRGBA32(transfer, m_Parameters.m_EndColor, "m_EndColor", 2048);
    }
    if constexpr (!TransferFunction::kIsRemapping)
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}
