#pragma once

// Class 96: a fading ribbon behind a moving game object. Each pending update records the object's
// world position when its Transform reported a move of more than the minimum distance, and forgets
// points older than the lifetime; each draw builds a camera-facing strip from the object (start
// width, first colour) to the oldest point (end width, fifth colour). With autodestruct the game
// object is destroyed once a trail that had two points has died out. Main thread only.

#include "Runtime/Camera/LineRenderer.h"

#include <list>

class TrailRenderer : public Renderer
{
    VOREL_OBJECT_CLASS(TrailRenderer, Renderer)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The transform-changed message: the renderer's own handling, then the moved flag.
    void OnTransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const ColorRGBA32& GetColor(int index) const { return m_Colors[index]; }
    void SetColor(int index, const ColorRGBA32& color) { m_Colors[index] = color; }

    // Newest first.
    const std::list<Vector3f>& GetPoints() const { return m_Points; }
    const std::list<float>& GetPointTimes() const { return m_PointTimes; }
    bool GetMoved() const { return m_Moved; }
    bool GetHadTrail() const { return m_HadTrail; }
    const Vector3f& GetStoredMinimum() const { return m_BoundsMinimum; }
    const Vector3f& GetStoredMaximum() const { return m_BoundsMaximum; }

    static void InitializeClass();

private:
    bool m_Moved;
    bool m_HadTrail;
    std::list<Vector3f> m_Points;
    std::list<float> m_PointTimes;
    Vector3f m_BoundsMinimum;
    Vector3f m_BoundsMaximum;
    ColorRGBA32 m_Colors[kLineColorTableSize];
    LineParameters m_Parameters;
    float m_Time;
    float m_MinVertexDistance;
    bool m_Autodestruct;
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    static const char* const kColorNames[kLineColorTableSize] = {"m_Color[0]", "m_Color[1]", "m_Color[2]",
                                                                  "m_Color[3]", "m_Color[4]"};
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_Time, "m_Time", 2048);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 2048);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 2048);
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.BeginField("m_Colors", "Gradient", m_Colors, 2048);
    for (int i = 0; i < kLineColorTableSize; ++i)
        TransferColorRGBA32(transfer, m_Colors[i], kColorNames[i], 0);
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.EndField();
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if constexpr (TransferFunction::kIsReading)
        if (!m_Autodestruct)
            m_HadTrail = false;
}
