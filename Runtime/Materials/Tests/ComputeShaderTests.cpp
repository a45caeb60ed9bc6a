// Compute shaders and buffers: kernels, parameter writes and their bounds, bindings, dispatch
// without device support, limits refused at load, buffer transfers, and the serialized form.

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
FastPropertyName PropertyName(const char* name) { return FastPropertyName(name); }

ComputeShaderResource Resource(const char* name, int bindPoint)
{
    ComputeShaderResource r;
    r.name = PropertyName(name);
    r.bindPoint = bindPoint;
    return r;
}

ComputeShaderParam Param(const char* name, int offset)
{
    ComputeShaderParam p;
    p.name = PropertyName(name);
    p.offset = offset;
    return p;
}

class ComputeTest : public MaterialsTest
{
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        shader = static_cast<ComputeShader*>(Object::Produce(ClassID::ComputeShader, 0, kMemBaseObject, kCreateObjectDefault));
        created.push_back(shader->GetInstanceID());
        shader->SetName("CS");
        ComputeShaderKernel main;
        main.name = PropertyName("Main");
        main.cbs = {Resource("CB0", 3)};
        main.textures = {Resource("_Tex", 0)};
        main.inBuffers = {Resource("_In", 1)};
        main.outBuffers = {Resource("_Out", 2)};
        main.code = {1, 2, 3};
        ComputeShaderKernel twin = main;
        shader->GetKernels() = {main, twin};
        ComputeShaderCB cb0, cb1;
        cb0.name = PropertyName("CB0");
        cb0.byteSize = 32;
        cb0.params = {Param("_Near", 24), Param("_Both", 0)};
        cb1.name = PropertyName("CB1");
        cb1.byteSize = 16;
        cb1.params = {Param("_Far", 0), Param("_Both", 4)};
        shader->GetConstantBuffers() = {cb0, cb1};
        savedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = savedCaps;
        MaterialsTest::TearDown();
    }
    ComputeShader* shader = nullptr;
    GraphicsCaps savedCaps;
};
} // namespace

TEST_F(ComputeTest, KernelsParametersAndBindings)
{
    shader->AfterLoad(kAwakeDidLoadFromDisk);
    ASSERT_EQ(2, shader->GetKernelStateCount());
    EXPECT_EQ(0, shader->FindKernel(PropertyName("Main"))) << "the lower index of two equal names";
    EXPECT_EQ(-1, shader->FindKernel(PropertyName("None")));
    EXPECT_EQ(3, shader->GetKernelState(0).cbBindPoints[0]);
    EXPECT_EQ(-1, shader->GetKernelState(0).cbBindPoints[1]);
    EXPECT_EQ(32, shader->GetConstantBufferOffset(1));

    // 16 bytes at offset 24 of a 32-byte buffer: nothing written, not even the later buffer's.
    const float four[4] = {1, 2, 3, 4};
    shader->SetValueParam(PropertyName("_Near"), 16, four);
    EXPECT_EQ(0u, shader->GetDirtyMask());
    for (uint8_t byte : shader->GetConstantBufferData())
        ASSERT_EQ(0, byte);
    shader->SetValueParam(PropertyName("_Near"), 8, four);
    EXPECT_EQ(1u, shader->GetDirtyMask());
    shader->SetValueParam(PropertyName("_Both"), 4, &four[3]);
    EXPECT_EQ(3u, shader->GetDirtyMask()) << "a name in two buffers is written into each";
    float read;
    std::memcpy(&read, shader->GetConstantBufferData().data() + 32 + 4, 4);
    EXPECT_EQ(4.0f, read);

    shader->SetTextureParam(0, PropertyName("_Out"), 55);
    EXPECT_NE(0u, shader->GetKernelState(0).outBindPoints[0] & kComputeOutputIsTexture);
    shader->SetBufferParam(0, PropertyName("_Out"), 66);
    EXPECT_EQ(0u, shader->GetKernelState(0).outBindPoints[0] & kComputeOutputIsTexture) << "the last binding wins";
    EXPECT_EQ(66u, shader->GetKernelState(0).outBuffers[0]);
    shader->SetTextureParam(0, PropertyName("_Tex"), 44);
    EXPECT_EQ(44u, shader->GetKernelState(0).textures[0]);
    shader->SetBufferParam(5, PropertyName("_In"), 1);
    shader->SetBufferParam(-1, PropertyName("_In"), 1);
    EXPECT_EQ(0u, shader->GetKernelState(1).inBuffers[0]);

    TakeErrors();
    shader->Dispatch(0, 1, 1, 1);
    shader->Dispatch(7, 1, 1, 1);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ("Platform does not support compute shaders", errors[1]);
    EXPECT_EQ(3u, shader->GetDirtyMask());

    // With device support: the kernel's own buffer is uploaded and clean, the other stays dirty.
    GetGraphicsCaps().hasComputeShaders = true;
    shader->Dispatch(0, 1, 1, 1);
    EXPECT_EQ(2u, shader->GetDirtyMask());
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ComputeTest, AssetsBeyondTheTablesOrSizeLimitsAreRefused)
{
    struct Case
    {
        const char* label;
        std::function<void(ComputeShader&)> breakIt;
        const char* message;
    } cases[] = {
        {"17 constant buffers", [](ComputeShader& s) { s.GetConstantBuffers().resize(17); }, "17 constant buffers"},
        {"17 textures", [](ComputeShader& s) { s.GetKernels()[1].textures.resize(17); }, "'Main' uses 17 textures"},
        {"17 samplers", [](ComputeShader& s) { s.GetKernels()[0].builtinSamplers.resize(17); }, "17 samplers"},
        {"17 inputs", [](ComputeShader& s) { s.GetKernels()[0].inBuffers.resize(17); }, "17 input buffers"},
        {"17 outputs", [](ComputeShader& s) { s.GetKernels()[0].outBuffers.resize(17); }, "17 output buffers"},
        {"17 kernel buffers", [](ComputeShader& s) { s.GetKernels()[0].cbs.resize(17); }, "17 constant buffers"},
        {"negative size", [](ComputeShader& s) { s.GetConstantBuffers()[1].byteSize = -16; }, "negative size"},
        {"negative offset", [](ComputeShader& s) { s.GetConstantBuffers()[0].params[0].offset = -8; }, "negative offset"},
        {"over 1 MB", [](ComputeShader& s) {
             s.GetConstantBuffers()[0].byteSize = 0x7FFFFFF0;
             s.GetConstantBuffers()[1].byteSize = 0x7FFFFFF0;
         }, "more than 1048576 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ComputeShader* s = static_cast<ComputeShader*>(Object::Produce(ClassID::ComputeShader, 0, kMemBaseObject, kCreateObjectDefault));
        s->GetKernels() = shader->GetKernels();
        s->GetConstantBuffers() = shader->GetConstantBuffers();
        c.breakIt(*s);
        TakeErrors();
        EXPECT_FALSE(s->CreateRuntimeData());
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_EQ(0, s->GetKernelStateCount());
        const float v[4] = {1, 2, 3, 4};
        s->SetValueParam(PropertyName("_Far"), 16, v);
        s->SetValueParam(PropertyName("_Near"), 4, v);
        EXPECT_EQ(0u, s->GetDirtyMask()) << "no data block to write into";
        GetGraphicsCaps().hasComputeShaders = true;
        s->Dispatch(0, 1, 1, 1);
        GetGraphicsCaps().hasComputeShaders = false;
        DeleteObjectLocked(s);
    }
}

namespace
{
// Records the buffer transfers the device is asked for.
struct ComputeRecordingDevice : GfxDeviceRecording
{
    void SetComputeBufferData(ComputeBufferID id, const void*, size_t size) override { sets.push_back({id, size}); }
    void GetComputeBufferData(ComputeBufferID id, void*, size_t size) override { gets.push_back({id, size}); }
    void CopyComputeBufferCount(ComputeBufferID from, ComputeBufferID to, uint32_t) override { copies.push_back({from, to}); }
    std::vector<std::pair<ComputeBufferID, size_t>> sets, gets, copies;
};
} // namespace

TEST_F(MaterialsTest, ComputeBufferTransfersAndCounts)
{
    ComputeRecordingDevice device;
    SetGfxDevice(&device);
    ComputeBuffer buffer;
    ASSERT_TRUE(buffer.Create(100, 4, 0));
    EXPECT_NE(0u, buffer.GetBufferID());
    EXPECT_EQ(1u, ComputeBuffer::GetLiveCount());
    uint8_t bytes[1024] = {};
    buffer.SetData(bytes, 10);
    buffer.SetData(nullptr, 10);
    buffer.SetData(bytes, 0);
    buffer.GetData(bytes, 1024);
    ASSERT_EQ(1u, device.sets.size());
    EXPECT_EQ(8u, device.sets[0].second) << "10 bytes on stride 4 transfer 8";
    ASSERT_EQ(1u, device.gets.size());
    EXPECT_EQ(400u, device.gets[0].second) << "cut to the buffer's size";

    // Count x stride in 64 bits: 2^20 elements of 2^12 bytes.
    ComputeBuffer large;
    ASSERT_TRUE(large.Create(1 << 20, 1 << 12, 0));
    static uint8_t big[1];
    large.SetData(big, size_t(1) << 33);
    ASSERT_EQ(2u, device.sets.size());
    EXPECT_EQ(size_t(1) << 32, device.sets[1].second);
    large.Release();

    ComputeBuffer counter, plain, refused;
    ASSERT_TRUE(counter.Create(4, 4, 2));
    ASSERT_TRUE(plain.Create(4, 4, 0));
    TakeErrors();
    EXPECT_FALSE(refused.Create(-1, 4, 0));
    EXPECT_FALSE(refused.Create(4, -4, 0));
    EXPECT_EQ(2u, TakeErrors().size());
    EXPECT_EQ(0u, refused.GetBufferID());
    EXPECT_EQ(3u, ComputeBuffer::GetLiveCount());
    ComputeBuffer::CopyCount(&plain, &buffer, 0);
    ComputeBuffer::CopyCount(&counter, nullptr, 0);
    EXPECT_TRUE(device.copies.empty()) << "a type-0 buffer carries no count";
    ComputeBuffer::CopyCount(&counter, &buffer, 0);
    EXPECT_EQ(1u, device.copies.size());
    buffer.Release();
    EXPECT_EQ(0u, buffer.GetBufferID());
    buffer.SetData(bytes, 16);
    EXPECT_EQ(2u, device.sets.size()) << "a released buffer transfers nothing";
    counter.Release();
    plain.Release();
    EXPECT_EQ(0u, ComputeBuffer::GetLiveCount());
    SetGfxDevice(&MaterialsTestDevice());
}

TEST_F(MaterialsTest, ComputeShaderFixtureReadsWritesBack)
{
    const StoredBytes fixture = ComputeShaderFixture();

    ComputeShader* s = static_cast<ComputeShader*>(Object::Produce(ClassID::ComputeShader, 0, kMemBaseObject, kCreateObjectDefault));
    created.push_back(s->GetInstanceID());
    ASSERT_TRUE(ReadObjectBytes(*s, fixture.data));
    ASSERT_EQ(1u, s->GetKernels().size());
    const ComputeShaderKernel& k = s->GetKernels()[0];
    EXPECT_STREQ("CSMain", k.name.GetName());
    EXPECT_EQ(3, k.builtinSamplers[0].sampler);
    EXPECT_EQ(5u, k.code.size());
    EXPECT_EQ(6, k.code[3]);
    ASSERT_EQ(2u, s->GetConstantBuffers()[0].params.size());
    EXPECT_EQ(16, s->GetConstantBuffers()[0].params[1].offset);
    EXPECT_EQ(fixture.data, WriteObjectBytes(*s));
    s->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(0, s->GetKernelState(0).cbBindPoints[0]);
    EXPECT_EQ(2u | (3u << 16), s->GetKernelState(0).samplers[0]);

    TypeTree tree;
    GenerateTypeTree(*s, tree, 0);
    EXPECT_EQ("ComputeShader", std::string(tree.type.c_str()));
    const char* paths[] = {"kernels.Array.data", "kernels.Array.data.cbs.Array.data", "kernels.Array.data.code",
                           "constantBuffers.Array.data.params.Array.data", "kernels.Array.data.name"};
    const char* types[] = {"ComputeShaderKernel", "ComputeShaderResource", "vector", "ComputeShaderParam",
                           "FastPropertyName"};
    for (int i = 0; i < 5; ++i)
    {
        const TypeTree* n = Node(tree, paths[i]);
        ASSERT_NE(n, nullptr) << paths[i];
        EXPECT_EQ(types[i], std::string(n->type.c_str())) << paths[i];
    }
}
