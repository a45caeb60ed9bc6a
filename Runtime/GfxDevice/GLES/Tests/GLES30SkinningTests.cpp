// Transform-feedback skinning on a level-3 Mesa context: each bone method (forced through
// GraphicsCaps) with 1, 2 and 4 bones per vertex, with and without normals and tangents, read back
// from the destination's stream 0 and compared with a double-precision reference; method choice,
// attribute set-up, captured outputs, source uploads, the batch's program order and state, and
// the jobs whose program fails to build.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES30SkinningSupport.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"

#include <cmath>
#include <cstdio>

namespace
{
class GLES30SkinningTest : public GLES30ComponentTest
{
protected:
    bool Start() { return StartComponents(); }
    void TearDown() override
    {
        jobs.clear();
        vbos.clear();
        DestroyTransformFeedbackPrograms();
        GLES30ComponentTest::TearDown();
    }
    // Forces a bone method for 32 bones through the capability fields.
    void ForceMethod(int kind)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        if (kind == TFMethod::kUniform)
            return; // Mesa's own values
        caps.maxVertexUniforms = 256; // (256 / 4 - 10) / 3 = 18 bones
        caps.gles.useUniformBufferSkinning = kind == TFMethod::kUniformBuffer;
    }
    // A destination vertex buffer for the mesh and a job that skins into it.
    TransformFeedbackSkinningInfo& AddJob(const SkinTestMesh& mesh)
    {
        vbos.emplace_back(new GLES3VBO(Device(), *pool));
        GLES3VBO& vbo = *vbos.back();
        vbo.UpdateVertexData(SkinDestinationData(mesh));
        jobs.emplace_back(new TransformFeedbackSkinningInfo(*pool));
        TransformFeedbackSkinningInfo& job = *jobs.back();
        DescribeSkinJob(job, mesh, &vbo);
        return job;
    }
    static void Feed(TransformFeedbackSkinningInfo& job, const SkinTestMesh& mesh)
    {
        job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), true);
        job.UpdateBonePoses(mesh.boneCount, mesh.matrices.data());
    }
    // Stream 0 of the job's destination as the GPU wrote it.
    static std::vector<float> ReadBack(const SkinTestMesh& mesh, const GLES3VBO& vbo)
    {
        DataBufferGLES30* buffer = vbo.GetStreamBuffer(0, vbo.GetRotationSlot(0));
        std::vector<float> out((size_t)(mesh.vertexCount * mesh.stride / 4), NAN);
        if (buffer == nullptr)
            return out;
        glBindBuffer(GL_COPY_READ_BUFFER, buffer->GetName());
        const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, (GLsizeiptr)(out.size() * 4), GL_MAP_READ_BIT);
        if (mapped)
            memcpy(out.data(), mapped, out.size() * 4);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return out;
    }
    ::testing::AssertionResult MatchesReference(const SkinTestMesh& mesh, const GLES3VBO& vbo)
    {
        return CompareWithSkinReference(mesh, ReadBack(mesh, vbo), 1e-5);
    }

    std::vector<std::unique_ptr<GLES3VBO>> vbos;
    std::vector<std::unique_ptr<TransformFeedbackSkinningInfo>> jobs;
};

TEST_F(GLES30SkinningTest, EveryMethodBoneCountAndChannelSetMatchesTheReference)
{
    ASSERT_TRUE(Start());
    const GraphicsCaps mesa = GetGraphicsCaps();
    EXPECT_EQ(16384, mesa.maxVertexUniforms);
    struct Variant
    {
        const char* name;
        int kind;
        bool mapping;
    } const variants[] = {{"uniforms", TFMethod::kUniform, true},
                          {"uniform block, mapped", TFMethod::kUniformBuffer, true},
                          {"uniform block, uploaded", TFMethod::kUniformBuffer, false},
                          {"texture", TFMethod::kTexture, true}};
    for (const Variant& variant : variants)
        for (int bones : {1, 2, 4})
            for (bool extra : {false, true})
            {
                const int kind = variant.kind;
                SCOPED_TRACE(::testing::Message() << variant.name << ", " << bones << " bones, "
                                                  << (extra ? "normal and tangent" : "position only"));
                GetGraphicsCaps() = mesa;
                ForceMethod(kind);
                GetGraphicsCaps().hasBufferMapping = variant.mapping;
                const SkinTestMesh mesh = MakeSkinTestMesh(1000, bones, 30, extra, extra, 7u + (unsigned)(kind * 8 + bones));
                TransformFeedbackSkinningInfo& job = AddJob(mesh);
                Feed(job, mesh);
                EXPECT_EQ(32, job.GetBoneCount());
                ASSERT_NE(nullptr, job.GetMethod());
                EXPECT_EQ(kind, job.GetMethod()->GetKind());
                ASSERT_NE(nullptr, job.GetProgramEntry());
                job.SkinOnGPU(true);
                EXPECT_EQ(0u, glGetError());
                const GLES3VBO& vbo = *vbos.back();
                EXPECT_EQ(2, vbo.GetStreamBuffer(0, vbo.GetRotationSlot(0))->GetKind());
                EXPECT_TRUE(MatchesReference(mesh, vbo));
                // A frame that skins again with unchanged bones reads the same bones.
                pool->NextFrame();
                job.SkinOnGPU(true);
                EXPECT_TRUE(MatchesReference(mesh, vbo));
                // New poses the next frame.
                pool->NextFrame();
                const SkinTestMesh moved = WithNewPoses(mesh, 99u + (unsigned)bones);
                job.UpdateBonePoses(moved.boneCount, moved.matrices.data());
                job.SkinOnGPU(true);
                EXPECT_TRUE(MatchesReference(moved, vbo));
                EXPECT_EQ(0u, glGetError());
            }
}

TEST_F(GLES30SkinningTest, GeneratedProgramDeclaresTheRoundedBoneCount)
{
    ASSERT_TRUE(Start());
    const SkinTestMesh mesh = MakeSkinTestMesh(16, 4, 30, true, false, 3);
    TransformFeedbackSkinningInfo& job = AddJob(mesh);
    Feed(job, mesh);
    EXPECT_EQ(32, job.GetBoneCount());
    const std::string text =
        BuildTransformFeedbackVertexShader(mesh.ChannelMask(), 4, job.GetMethod()->GetKind(), job.GetBoneCount());
    EXPECT_NE(std::string::npos, text.find("#version 300 es\n\nconst int max_bone_count = 32;\n"));
    EXPECT_NE(std::string::npos, text.find("uniform vec4 bones[max_bone_count*3];\n"));
    EXPECT_EQ(TransformFeedbackProgramKey(mesh.ChannelMask(), 4, 0, 32),
              (uint64_t)mesh.ChannelMask() + (4ull << 16) + (32ull << 25));
}

TEST_F(GLES30SkinningTest, MethodChoiceFollowsTheCapabilities)
{
    ASSERT_TRUE(Start());
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxVertexUniforms = 1024; // (1024 / 4 - 10) / 3 = 82
    caps.gles.useUniformBufferSkinning = true;
    caps.maxUniformBlockSize = 16384; // 341 bones
    caps.maxTextureSize = 512;
    struct Row
    {
        int bones, kind;
    } const rows[] = {{8, 0}, {80, 0}, {81, 0}, {82, 1}, {88, 1}, {336, 1}, {341, 1}, {342, 2}};
    for (const Row& r : rows)
        EXPECT_EQ(r.kind, ChooseTransformFeedbackMethodKind(r.bones)) << r.bones << " bones";
    caps.gles.useUniformBufferSkinning = false;
    EXPECT_EQ(2, ChooseTransformFeedbackMethodKind(88));
    EXPECT_TRUE(UniformTFMethod().CanHandleBoneCount(81));
    EXPECT_FALSE(UniformTFMethod().CanHandleBoneCount(82));

    // A job whose rounded count outgrows plain uniforms gets a new method and vertex array.
    caps.gles.useUniformBufferSkinning = true;
    const SkinTestMesh small = MakeSkinTestMesh(64, 2, 80, false, false, 11);
    TransformFeedbackSkinningInfo& job = AddJob(small);
    Feed(job, small);
    EXPECT_EQ(0, job.GetMethod()->GetKind());
    const SkinTestMesh large = MakeSkinTestMesh(64, 2, 85, false, false, 12);
    job.UpdateBonePoses(large.boneCount, large.matrices.data());
    EXPECT_EQ(88, job.GetBoneCount());
    EXPECT_EQ(1, job.GetMethod()->GetKind());
    ASSERT_NE(nullptr, job.GetProgramEntry());
    job.UpdateSourceData(large.vertices.data(), large.influences.data(), true);
    job.SkinOnGPU(true);
    EXPECT_TRUE(MatchesReference(large, *vbos.back()));
}

TEST_F(GLES30SkinningTest, OneBonePerVertexBindsOneIntegerAndNoWeights)
{
    ASSERT_TRUE(Start());
    const SkinTestMesh mesh = MakeSkinTestMesh(32, 1, 8, true, true, 5);
    TransformFeedbackSkinningInfo& job = AddJob(mesh);
    EXPECT_EQ(mesh.stride / 4 + 1, job.GetWordsPerVertex());
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), true);
    GLESRecordingLayer calls;
    calls.Install();
    job.UpdateBonePoses(mesh.boneCount, mesh.matrices.data());
    calls.Uninstall();
    const TransformFeedbackProgramGLES30* entry = job.GetProgramEntry();
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(-1, entry->attributes[TransformFeedbackProgramGLES30::kBoneWeights]);
    int integerArrays = 0, floatArrays = 0;
    for (const GLESCall& c : calls.Calls())
        if (c.id == kGLESCall_VertexAttribIPointer)
        {
            ++integerArrays;
            EXPECT_EQ(entry->attributes[TransformFeedbackProgramGLES30::kBoneIndices], c.args[0].i);
            EXPECT_EQ(1, c.args[1].i);
            EXPECT_EQ(GL_INT, c.args[2].i);
            EXPECT_EQ(job.GetWordsPerVertex() * 4, c.args[3].i);
            EXPECT_EQ((const void*)(uintptr_t)mesh.stride, c.args[4].p);
        }
        else if (c.id == kGLESCall_VertexAttribPointer)
        {
            ++floatArrays;
            EXPECT_LT((uintptr_t)c.args[5].p, (uintptr_t)mesh.stride);
        }
    EXPECT_EQ(1, integerArrays);
    EXPECT_EQ(3, floatArrays); // position, normal, tangent
    job.SkinOnGPU(true);
    EXPECT_TRUE(MatchesReference(mesh, *vbos.back()));
}

TEST_F(GLES30SkinningTest, CapturedOutputsFollowTheChannels)
{
    ASSERT_TRUE(Start());
    struct Row
    {
        bool normal, tangent;
        std::vector<std::string> outputs;
    } const rows[] = {{false, false, {"out_pos"}},
                      {true, false, {"out_pos", "out_normal"}},
                      {false, true, {"out_pos", "out_tangent"}},
                      {true, true, {"out_pos", "out_normal", "out_tangent"}}};
    for (const Row& r : rows)
    {
        const SkinTestMesh mesh = MakeSkinTestMesh(8, 2, 8, r.normal, r.tangent, 21);
        TransformFeedbackSkinningInfo& job = AddJob(mesh);
        Feed(job, mesh);
        ASSERT_NE(nullptr, job.GetProgramEntry());
        const GLuint program = job.GetProgramEntry()->program;
        GLint count = -1, mode = 0;
        glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
        glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
        EXPECT_EQ(GL_INTERLEAVED_ATTRIBS, mode);
        ASSERT_EQ((GLint)r.outputs.size(), count);
        for (GLint i = 0; i < count; ++i)
        {
            char name[32] = {};
            GLsizei length = 0, size = 0;
            GLenum type = 0;
            glGetTransformFeedbackVarying(program, (GLuint)i, sizeof(name), &length, &size, &type, name);
            EXPECT_EQ(r.outputs[(size_t)i], name);
        }
    }
    EXPECT_EQ(4u, GetTransformFeedbackProgramCount());
}

TEST_F(GLES30SkinningTest, SourceUploadsOnlyWhenDirtyOrResized)
{
    ASSERT_TRUE(Start());
    SkinTestMesh mesh = MakeSkinTestMesh(100, 4, 16, true, false, 8);
    TransformFeedbackSkinningInfo& job = AddJob(mesh);
    GLESCountingLayer calls;
    calls.Install();
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), false);
    EXPECT_EQ(1, calls.Count(kGLESCall_GenBuffers));
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferData));
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferSubData));
    const int size = job.GetSourceBufferSize();
    EXPECT_EQ((mesh.stride / 4 + 8) * 100 * 4, size);

    calls.Reset();
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), false);
    EXPECT_EQ(0, calls.Count(kGLESCall_BufferData) + calls.Count(kGLESCall_BufferSubData));
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), true);
    EXPECT_EQ(0, calls.Count(kGLESCall_BufferData));
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferSubData));

    // Fewer vertices keep the buffer; more grow it.
    calls.Reset();
    job.SetVertexCount(50);
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), false);
    EXPECT_EQ(0, calls.Count(kGLESCall_BufferData) + calls.Count(kGLESCall_BufferSubData));
    EXPECT_EQ(size, job.GetSourceBufferSize());
    mesh = MakeSkinTestMesh(150, 4, 16, true, false, 9);
    job.SetVertexCount(150);
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), false);
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferData));
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferSubData));
    EXPECT_EQ(size * 3 / 2, job.GetSourceBufferSize());

    // Replacing the whole buffer is one glBufferData.
    calls.Reset();
    GetGraphicsCaps().respecifyWholeBuffers = true;
    job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), true);
    EXPECT_EQ(1, calls.Count(kGLESCall_BufferData));
    EXPECT_EQ(0, calls.Count(kGLESCall_BufferSubData));
    calls.Uninstall();
}

TEST_F(GLES30SkinningTest, OneBatchSortedByProgramLeavesRasterizerDiscardOff)
{
    ASSERT_TRUE(Start());
    // Five jobs of two configurations, queued alternately.
    std::vector<SkinTestMesh> meshes;
    for (int i = 0; i < 5; ++i)
        meshes.push_back(MakeSkinTestMesh(200, i % 2 ? 2 : 4, 24, i % 2 == 0, false, 40u + (unsigned)i));
    for (const SkinTestMesh& mesh : meshes)
        Feed(AddJob(mesh), mesh);
    EXPECT_EQ(2u, GetTransformFeedbackProgramCount());
    GetCurrentDeviceStateGLES()->currentGLProgram = -1;
    GLESRecordingLayer calls;
    calls.Install();
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        jobs[i]->SkinOnGPU(i + 1 == jobs.size());
        const size_t queued = i + 1 < jobs.size() ? i + 1 : 0;
        EXPECT_EQ(queued, GetQueuedTransformFeedbackJobCount());
    }
    calls.Uninstall();
    std::vector<int64_t> programs;
    int discardOn = 0, discardOff = 0;
    for (const GLESCall& c : calls.Calls())
    {
        if (c.id == kGLESCall_UseProgram)
            programs.push_back(c.args[0].i);
        if ((c.id == kGLESCall_Enable || c.id == kGLESCall_Disable) && c.args[0].i == GL_RASTERIZER_DISCARD)
            ++(c.id == kGLESCall_Enable ? discardOn : discardOff);
    }
    ASSERT_EQ(2u, programs.size()) << calls.Describe();
    EXPECT_LT(programs[0], programs[1]);
    EXPECT_EQ(5, calls.Count(kGLESCall_DrawArrays));
    EXPECT_EQ(5, calls.Count(kGLESCall_BeginTransformFeedback));
    EXPECT_EQ(1, discardOn);
    EXPECT_EQ(1, discardOff);
    EXPECT_FALSE(glIsEnabled(GL_RASTERIZER_DISCARD));
    GLint binding = -1;
    glGetIntegerv(GL_TRANSFORM_FEEDBACK_BINDING, &binding);
    EXPECT_EQ(0, binding);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(0, binding);
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        EXPECT_TRUE(MatchesReference(meshes[i], *vbos[i])) << "job " << i;
    }

    // The flush the Mali emulator needs comes before every job's capture.
    GetGraphicsCaps().flushBeforeTransformFeedback = true;
    GLESCountingLayer counts;
    counts.Install();
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i]->SkinOnGPU(i + 1 == jobs.size());
    counts.Uninstall();
    EXPECT_EQ(5, counts.Count(kGLESCall_Flush));
    EXPECT_EQ(5, counts.Count(kGLESCall_DrawArrays));
}

TEST_F(GLES30SkinningTest, TextureMethodFollowsAShrinkingBoneCount)
{
    ASSERT_TRUE(Start());
    ForceMethod(TFMethod::kTexture);
    const SkinTestMesh many = MakeSkinTestMesh(300, 4, 32, true, true, 61);
    TransformFeedbackSkinningInfo& job = AddJob(many);
    job.UpdateSourceData(many.vertices.data(), many.influences.data(), true);
    // Every texture of the rotation gets 32 rows.
    for (int frame = 0; frame < 3; ++frame)
    {
        job.UpdateBonePoses(many.boneCount, many.matrices.data());
        job.SkinOnGPU(true);
        pool->NextFrame();
    }
    const SkinTestMesh few = MakeSkinTestMesh(300, 4, 16, true, true, 62);
    job.UpdateSourceData(few.vertices.data(), few.influences.data(), true);
    job.UpdateBonePoses(few.boneCount, few.matrices.data());
    ASSERT_EQ(2, job.GetMethod()->GetKind());
    const TextureTFMethod& method = static_cast<const TextureTFMethod&>(*job.GetMethod());
    EXPECT_EQ(16, method.GetTextureHeight(method.GetCurrentIndex()));
    job.SkinOnGPU(true);
    EXPECT_TRUE(MatchesReference(few, *vbos.back()));
}

TEST_F(GLES30SkinningTest, FailedProgramIsReportedOnceAndItsJobSkipped)
{
    ASSERT_TRUE(Start());
    // Plain uniforms for 2048 bones: more uniform vectors than Mesa's vertex stage has.
    GetGraphicsCaps().maxVertexUniforms = 1 << 20;
    const SkinTestMesh huge = MakeSkinTestMesh(64, 2, 2048, false, false, 71);
    const SkinTestMesh fine = MakeSkinTestMesh(64, 2, 20, false, false, 72);
    TransformFeedbackSkinningInfo& bad = AddJob(huge);
    TransformFeedbackSkinningInfo& good = AddJob(fine);
    std::string firstOutput;
    {
        LogRecorder console(LogRecorder::kConsole);
        Feed(bad, huge);
        firstOutput = console.Text();
    }
    const bool compileFailed = firstOutput.find("ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n") == 0;
    const bool linkFailed = firstOutput.find("ERROR: Unable to link Transform Feedback shader! Error: \n") == 0;
    EXPECT_TRUE(compileFailed || linkFailed) << firstOutput;
    EXPECT_GT(firstOutput.size(), 60u) << "the info log follows the message";
    EXPECT_EQ(nullptr, bad.GetProgramEntry());
    EXPECT_EQ(0u, bad.GetVertexArray());
    Feed(good, fine);

    for (int frame = 0; frame < 2; ++frame)
    {
        LogRecorder console(LogRecorder::kConsole);
        GLESCountingLayer calls;
        calls.Install();
        bad.UpdateBonePoses(huge.boneCount, huge.matrices.data());
        bad.SkinOnGPU(false);
        good.SkinOnGPU(true);
        calls.Uninstall();
        EXPECT_EQ("", console.Text());
        EXPECT_EQ(0, calls.Count(kGLESCall_CompileShader));
        EXPECT_EQ(0, calls.Count(kGLESCall_GenVertexArrays));
        EXPECT_EQ(1, calls.Count(kGLESCall_DrawArrays));
        EXPECT_EQ(0u, glGetError());
        pool->NextFrame();
    }
    EXPECT_TRUE(MatchesReference(fine, *vbos[1]));
    // The skipped job's destination was never turned into a capture buffer.
    EXPECT_EQ(0, vbos[0]->GetStreamBuffer(0, vbos[0]->GetRotationSlot(0))->GetKind());
    // Emptying the cache lets the configuration be tried (and reported) again.
    DestroyTransformFeedbackPrograms();
    LogRecorder console(LogRecorder::kConsole);
    bad.UpdateBonePoses(huge.boneCount, huge.matrices.data());
    EXPECT_NE(std::string::npos, console.Text().find("ERROR: Unable to"));
}

TEST_F(GLES30SkinningTest, DestroyingTheCacheMakesJobsRebuild)
{
    ASSERT_TRUE(Start());
    const SkinTestMesh mesh = MakeSkinTestMesh(50, 4, 8, true, true, 81);
    TransformFeedbackSkinningInfo& job = AddJob(mesh);
    Feed(job, mesh);
    ASSERT_NE(nullptr, job.GetProgramEntry());
    DestroyTransformFeedbackPrograms();
    EXPECT_EQ(0u, GetTransformFeedbackProgramCount());
    EXPECT_EQ(nullptr, job.GetProgramEntry());
    // Skinning before the next bone update skips the job instead of using a deleted program.
    job.SkinOnGPU(true);
    EXPECT_EQ(0u, glGetError());
    job.UpdateBonePoses(mesh.boneCount, mesh.matrices.data());
    ASSERT_NE(nullptr, job.GetProgramEntry());
    job.SkinOnGPU(true);
    EXPECT_TRUE(MatchesReference(mesh, *vbos.back()));
}

TEST_F(GLES30SkinningTest, DestroyedJobLeavesTheQueue)
{
    ASSERT_TRUE(Start());
    const SkinTestMesh mesh = MakeSkinTestMesh(20, 1, 8, false, false, 91);
    Feed(AddJob(mesh), mesh);
    jobs.back()->SkinOnGPU(false);
    EXPECT_EQ(1u, GetQueuedTransformFeedbackJobCount());
    jobs.clear();
    EXPECT_EQ(0u, GetQueuedTransformFeedbackJobCount());
}
} // namespace

namespace
{
TEST_F(GLES30SkinningTest, JobsComeBackAfterALostContext)
{
    ASSERT_TRUE(Start());
    const GraphicsCaps mesa = GetGraphicsCaps();
    for (int kind : {TFMethod::kUniform, TFMethod::kUniformBuffer, TFMethod::kTexture})
    {
        SCOPED_TRACE(kind);
        GetGraphicsCaps() = mesa;
        ForceMethod(kind);
        const SkinTestMesh mesh = MakeSkinTestMesh(100, 4, 32, true, true, 100u + (unsigned)kind);
        TransformFeedbackSkinningInfo& job = AddJob(mesh);
        Feed(job, mesh);
        job.SkinOnGPU(true);
        const unsigned oldSource = job.GetSourceBuffer();
        // The names of the dead context are dropped, not deleted (here they would still be alive).
        GLESCountingLayer calls;
        calls.Install();
        ForgetTransformFeedbackSkinningContext();
        EXPECT_EQ(0, calls.Count(kGLESCall_DeleteBuffers) + calls.Count(kGLESCall_DeleteProgram) +
                         calls.Count(kGLESCall_DeleteVertexArrays) + calls.Count(kGLESCall_DeleteTextures) +
                         calls.Count(kGLESCall_DeleteTransformFeedbacks));
        EXPECT_EQ(0u, GetTransformFeedbackProgramCount());
        EXPECT_EQ(nullptr, job.GetMethod());
        // The renderer's usual next frame: an unchanged mesh and new poses.
        pool->NextFrame();
        job.UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), false);
        EXPECT_EQ(1, calls.Count(kGLESCall_BufferSubData));
        job.UpdateBonePoses(mesh.boneCount, mesh.matrices.data());
        job.SkinOnGPU(true);
        calls.Uninstall();
        EXPECT_NE(oldSource, job.GetSourceBuffer());
        EXPECT_EQ(kind, job.GetMethod()->GetKind());
        EXPECT_EQ(1, calls.Count(kGLESCall_GenTransformFeedbacks));
        EXPECT_TRUE(MatchesReference(mesh, *vbos.back()));
        glDeleteBuffers(1, &oldSource);
    }
}
} // namespace

namespace
{
class GLES30DeviceSkinningTest : public GLES20DeviceTest
{
protected:
    void TearDown() override
    {
        DestroyTransformFeedbackPrograms();
        GLES20DeviceTest::TearDown();
    }
};

TEST_F(GLES30DeviceSkinningTest, DeviceSkinsThroughItsSlotsAndDrawsOnAfterwards)
{
    ASSERT_TRUE(StartDevice30(32));
    EXPECT_TRUE(GetGraphicsCaps().useTransformFeedbackSkinning);
    GfxDevice& device = Gles();
    GPUSkinningInfo* info = device.CreateGPUSkinningInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(4, info->GetBonesPerVertex());
    EXPECT_EQ(0, info->GetVertexCount());
    EXPECT_EQ(nullptr, info->GetDestVBO());

    // The uniform block method, so the batch touches uniform-buffer binding 0 as well.
    GetGraphicsCaps().maxVertexUniforms = 256;
    const SkinTestMesh mesh = MakeSkinTestMesh(500, 4, 30, true, true, 123);
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(SkinDestinationData(mesh));
    DescribeSkinJob(*info, mesh, vbo);

    DefaultState();
    FillQuad(0xFF0000FF);
    EXPECT_EQ(0xFF0000FFu, At(5, 5));
    device.UpdateSkinSourceData(info, mesh.vertices.data(), mesh.influences.data(), true);
    device.UpdateSkinBonePoses(info, mesh.boneCount, mesh.matrices.data());
    ASSERT_EQ(1, static_cast<TransformFeedbackSkinningInfo*>(info)->GetMethod()->GetKind());
    device.SkinOnGPU(info, true);
    EXPECT_EQ(0u, glGetError());
    GLES3VBO& dest = static_cast<GLES3VBO&>(*vbo);
    DataBufferGLES30* buffer = dest.GetStreamBuffer(0, dest.GetRotationSlot(0));
    std::vector<float> out((size_t)(mesh.vertexCount * mesh.stride / 4));
    glBindBuffer(GL_COPY_READ_BUFFER, buffer->GetName());
    const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, (GLsizeiptr)(out.size() * 4), GL_MAP_READ_BIT);
    ASSERT_NE(nullptr, mapped);
    memcpy(out.data(), mapped, out.size() * 4);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    EXPECT_TRUE(CompareWithSkinReference(mesh, out, 1e-5));

    // The device's own drawing goes on after the batch: program, vertex array and uniform blocks.
    FillQuad(0x00FF00FF);
    EXPECT_EQ(0x00FF00FFu, At(5, 5));
    EXPECT_EQ(0u, glGetError());
    device.DeleteGPUSkinningInfo(info);
    device.DeleteVBO(vbo);

    GetGraphicsCaps().useTransformFeedbackSkinning = false;
    EXPECT_EQ(nullptr, device.CreateGPUSkinningInfo());
}
} // namespace
