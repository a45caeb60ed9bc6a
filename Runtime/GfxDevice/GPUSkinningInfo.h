#pragma once

// A skinned mesh's GPU skinning job as the device sees it: how many source vertices it has, which
// source channels they carry (bit 0 position, 1 normal, 5 tangent), their stride in bytes, the
// vertex buffer the skinned vertices go to and the bone influences per vertex (1, 2 or 4). The
// device that skins on the GPU derives its own job from this record.

#include <cstdint>

class VBO;

class GPUSkinningInfo
{
public:
    GPUSkinningInfo() = default;
    virtual ~GPUSkinningInfo() = default;
    GPUSkinningInfo(const GPUSkinningInfo&) = delete;
    GPUSkinningInfo& operator=(const GPUSkinningInfo&) = delete;

    virtual int GetVertexCount() const { return m_VertexCount; }
    virtual uint32_t GetChannelMask() const { return m_ChannelMask; }
    virtual int GetStride() const { return m_Stride; }
    virtual VBO* GetDestVBO() const { return m_DestVBO; }
    virtual int GetBonesPerVertex() const { return m_BonesPerVertex; }

    virtual void SetVertexCount(int count) { m_VertexCount = count; }
    virtual void SetChannelMask(uint32_t mask) { m_ChannelMask = mask; }
    virtual void SetStride(int stride) { m_Stride = stride; }
    virtual void SetDestVBO(VBO* vbo) { m_DestVBO = vbo; }
    virtual void SetBonesPerVertex(int bones) { m_BonesPerVertex = bones; }

protected:
    int m_VertexCount = 0;
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    VBO* m_DestVBO = nullptr;
    int m_BonesPerVertex = 4;
};
