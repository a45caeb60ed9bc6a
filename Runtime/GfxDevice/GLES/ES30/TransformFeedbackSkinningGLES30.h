#pragma once

// GPU skinning on OpenGL ES 3.0 by transform feedback. A TransformFeedbackSkinningInfo job keeps
// its mesh's source vertices with their bone influences in a GL buffer of its own and runs a
// generated "300 es" vertex program over them as points with rasterisation discarded, capturing
// the skinned position, normal and tangent straight into stream 0 of the destination GLES3VBO.
// The bone matrices reach the program through one of three TFMethods: plain uniforms while they
// fit, else a uniform block, else a floating-point texture. Programs are generated per
// combination of channels, bones per vertex, bone count (rounded up to a multiple of 8) and
// method, and shared by every job; a frame's jobs queue up and run together in one batch sorted
// by program when the last one arrives. Main (render) thread only, with the context current.

#include "Runtime/GfxDevice/GPUSkinningInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DataBufferGLES30;
class DataBufferPoolGLES30;

// Feeds the bone matrices (12 floats per bone: rows 0-2 of its 4 x 4 matrix) to a program.
class TFMethod
{
public:
    enum Kind { kUniform = 0, kUniformBuffer = 1, kTexture = 2 };

    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    // Room for floatCount floats to fill, then EndBonesUpdate.
    virtual float* BeginBonesUpdate(int floatCount) = 0;
    virtual void EndBonesUpdate() = 0;
    // Before the draw, with the program current: location is the uniform location of "bones"
    // or the index of block "MtxBlock".
    virtual void BindBones(int location) = 0;
    virtual void AfterSkinning() = 0;
    virtual bool CanHandleBoneCount(int boneCount) const = 0;
    // The context is gone: drops the GL names without deleting them.
    virtual void ForgetNames() {}

    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

// glUniform4fv of an array the method owns.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniform) {}
    float* BeginBonesUpdate(int floatCount) override;
    void EndBonesUpdate() override {}
    void BindBones(int location) override;
    void AfterSkinning() override {}
    bool CanHandleBoneCount(int boneCount) const override;

private:
    std::vector<float> m_Values;
};

// A dynamic uniform buffer of the pool, bound to uniform-buffer binding 0; every update takes a
// fresh buffer, so a frame never writes one the GPU may still read.
class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(DataBufferPoolGLES30& pool) : TFMethod(kUniformBuffer), m_Pool(pool) {}
    ~UniformBufferTFMethod() override;
    float* BeginBonesUpdate(int floatCount) override;
    void EndBonesUpdate() override;
    void BindBones(int location) override;
    void AfterSkinning() override;
    bool CanHandleBoneCount(int boneCount) const override;
    void ForgetNames() override;

    DataBufferGLES30* GetBuffer() const { return m_Buffer; }

private:
    DataBufferPoolGLES30& m_Pool;
    DataBufferGLES30* m_Buffer = nullptr;
    int m_Size = 0;
    bool m_Mapped = false;
};

// Three RGBA32F textures, 3 texels wide and bone-count texels high, used in rotation on unit 0:
// a bone update after a skin moves on to the next texture.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod();
    ~TextureTFMethod() override;
    float* BeginBonesUpdate(int floatCount) override;
    void EndBonesUpdate() override;
    void BindBones(int location) override;
    void AfterSkinning() override;
    bool CanHandleBoneCount(int boneCount) const override;
    void ForgetNames() override;

    unsigned GetTexture(int i) const { return m_Textures[i]; }
    int GetCurrentIndex() const { return m_Current; }
    int GetTextureHeight(int i) const { return m_Heights[i]; }

private:
    unsigned m_Textures[3] = {};
    int m_Current = 0;
    int m_BoneCount = 0;
    int m_Heights[3] = {};
    bool m_Skinned = false; // the current texture was read by a skin since its last update
};

// One cached skinning program: the bones location (uniform location or block index) and the
// attribute locations of "in_vertex", "in_normal", "in_tangent", "in_boneIndices",
// "in_boneWeights" (-1 when absent).
struct TransformFeedbackProgramGLES30
{
    enum { kVertex, kNormal, kTangent, kBoneIndices, kBoneWeights, kAttributeCount };
    unsigned program = 0;
    unsigned vertexShader = 0;
    int bonesLocation = -1;
    int attributes[kAttributeCount] = {-1, -1, -1, -1, -1};
};

class TransformFeedbackSkinningInfo : public GPUSkinningInfo
{
public:
    explicit TransformFeedbackSkinningInfo(DataBufferPoolGLES30& pool);
    ~TransformFeedbackSkinningInfo() override;
    // Jobs are device records: allocated under the "GfxDevice" label.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Refreshes the source buffer from vertexCount vertices of stride bytes and their influences
    // (per vertex: 1 bone one int index; 2 bones two float weights and two int indices; 4 bones
    // four weights and four indices). Nothing is uploaded when the buffer kept its size and the
    // mesh is not dirty.
    virtual void UpdateSourceData(const void* vertices, const void* influences, bool dirty);
    // boneCount matrices of 16 floats (column-major). Chooses the method, fills the bone data,
    // builds the program and vertex array when needed.
    virtual void UpdateBonePoses(int boneCount, const float* matrices);
    // Queues the job; the job flagged last runs the frame's batch.
    virtual void SkinOnGPU(bool last);

    // 4-byte words of one source record.
    int GetWordsPerVertex() const;
    unsigned GetSourceBuffer() const { return m_SourceBuffer; }
    int GetSourceBufferSize() const { return m_SourceBufferSize; }
    TFMethod* GetMethod() const { return m_Method; }
    int GetBoneCount() const { return m_BoneCount; }
    unsigned GetVertexArray() const { return m_VertexArray; }
    unsigned GetTransformFeedback() const { return m_TransformFeedback; }
    // Null while the job has no usable program.
    const TransformFeedbackProgramGLES30* GetProgramEntry() const;
    // The context is gone: the job drops its GL names without deleting them and its method, so
    // the next source update uploads again and the next bone update rebuilds the rest.
    void ForgetContext();

private:
    void BuildProgramAndVertexArray();
    void DeleteVertexArray();
    friend void RunTransformFeedbackSkinningBatch();

    DataBufferPoolGLES30& m_Pool;
    unsigned m_SourceBuffer = 0;
    int m_SourceBufferSize = 0;
    TFMethod* m_Method = nullptr;
    int m_BoneCount = 0;
    unsigned m_VertexArray = 0;
    unsigned m_TransformFeedback = 0;
    const TransformFeedbackProgramGLES30* m_Program = nullptr;
    uint32_t m_ProgramGeneration = 0;
};

// The method for a rounded bone count under the current GraphicsCaps: kUniform while
// boneCount < (maximum vertex uniform components / 4 - 10) / 3, else kUniformBuffer when uniform
// buffers are usable for skinning and the maximum block size / 48 reaches it, else kTexture.
int ChooseTransformFeedbackMethodKind(int boneCount);

// Program cache key and the generated vertex program text of a configuration.
uint64_t TransformFeedbackProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);
std::string BuildTransformFeedbackVertexShader(uint32_t channelMask, int bonesPerVertex, int methodKind,
                                               int boneCount);

// Runs the queued jobs now (what the last job's SkinOnGPU does).
void RunTransformFeedbackSkinningBatch();
size_t GetQueuedTransformFeedbackJobCount();
size_t GetTransformFeedbackProgramCount();

// Deletes every cached program and vertex shader, empties the cache (failed configurations
// included) and deletes the shared fragment shader. While a lost context's names are being
// forgotten, nothing is deleted. Jobs rebuild their program at their next bone update.
void DestroyTransformFeedbackPrograms();
// After a context loss: empties the program cache without deleting names and makes every live
// job forget its own (ForgetContext).
void ForgetTransformFeedbackSkinningContext();
