#pragma once

// Shared set-up of the physics kit's tests: an allocator on the "Physics" label that counts and
// checks every block, an output stream that counts errors, and small scene builders.

#include "Platform/PhysicsKit/KitBullet.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

struct CountingAllocator : NxUserAllocator
{
    std::atomic<int64_t> live{0}, total{0}, misaligned{0};
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        void* p = MemAlloc(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
        if (reinterpret_cast<uintptr_t>(p) & 15)
            ++misaligned;
        ++live;
        ++total;
        return p;
    }
    void* realloc(void* p, size_t size) override { return MemRealloc(p, size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__); }
    void free(void* p) override
    {
        if (p)
            --live;
        MemFree(p, kMemPhysics);
    }
};

struct CountingOutput : NxUserOutputStream
{
    std::atomic<int> errors{0};
    void reportError(NxErrorCode, const char*, const char*, int) override { ++errors; }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

// A stream over a byte vector, bounded by the bytes written.
struct ByteStream : NxStream
{
    std::vector<uint8_t> bytes;
    mutable size_t at = 0;
    mutable bool failed = false;
    void read(void* out, size_t n) const
    {
        if (at + n > bytes.size())
        {
            std::memset(out, 0, n);
            failed = true;
            return;
        }
        std::memcpy(out, bytes.data() + at, n);
        at += n;
    }
    template<typename T> T get() const { T v; read(&v, sizeof v); return v; }
    NxU8 readByte() const override { return get<NxU8>(); }
    NxU16 readWord() const override { return get<NxU16>(); }
    NxU32 readDword() const override { return get<NxU32>(); }
    NxF32 readFloat() const override { return get<NxF32>(); }
    NxF64 readDouble() const override { return get<NxF64>(); }
    void readBuffer(void* b, NxU32 n) const override { read(b, n); }
    NxStream& put(const void* p, size_t n)
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    NxStream& storeByte(NxU8 v) override { return put(&v, sizeof v); }
    NxStream& storeWord(NxU16 v) override { return put(&v, sizeof v); }
    NxStream& storeDword(NxU32 v) override { return put(&v, sizeof v); }
    NxStream& storeFloat(NxF32 v) override { return put(&v, sizeof v); }
    NxStream& storeDouble(NxF64 v) override { return put(&v, sizeof v); }
    NxStream& storeBuffer(const void* b, NxU32 n) override { return put(b, n); }
    size_t bytesLeft() const override { return bytes.size() - at; }
    bool readFailed() const override { return failed; }
};

inline NxMat34 At(NxReal x, NxReal y, NxReal z)
{
    NxMat34 m;
    m.t = NxVec3(x, y, z);
    return m;
}

class KitTest : public ::testing::Test
{
protected:
    CountingAllocator allocator;
    CountingOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;

    void SetUp() override
    {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &allocator, &output);
        ASSERT_NE(sdk, nullptr);
        scene = makeScene(NxVec3(0, -9.81f, 0));
    }
    void TearDown() override
    {
        if (sdk)
            sdk->release();
        EXPECT_EQ(allocator.live.load(), 0);
    }
    NxScene* makeScene(const NxVec3& gravity)
    {
        NxSceneDesc d;
        d.gravity = gravity;
        d.timeStepMethod = NX_TIMESTEP_VARIABLE;
        return sdk->createScene(d);
    }
    void step(int n = 1, NxReal dt = 0.02f)
    {
        for (int i = 0; i < n; ++i)
        {
            scene->simulate(dt);
            scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }
    NxActor* box(const NxMat34& pose, const NxVec3& half, bool dynamic, NxU32 shapeFlags = 0, NxCollisionGroup group = 0,
                 NxMaterialIndex material = 0, NxBodyDesc* bodyIn = nullptr, NxScene* in = nullptr)
    {
        NxBoxShapeDesc s;
        s.dimensions = half;
        s.shapeFlags = shapeFlags;
        s.group = group;
        s.materialIndex = material;
        return actor(pose, s, dynamic, bodyIn, in);
    }
    NxActor* sphere(const NxMat34& pose, NxReal r, bool dynamic, NxMaterialIndex material = 0, NxBodyDesc* bodyIn = nullptr)
    {
        NxSphereShapeDesc s;
        s.radius = r;
        s.materialIndex = material;
        return actor(pose, s, dynamic, bodyIn);
    }
    NxActor* actor(const NxMat34& pose, NxShapeDesc& shape, bool dynamic, NxBodyDesc* bodyIn = nullptr, NxScene* in = nullptr)
    {
        NxActorDesc a;
        a.globalPose = pose;
        a.shapes.push_back(&shape);
        NxBodyDesc body;
        if (bodyIn)
            body = *bodyIn;
        if (dynamic)
        {
            a.body = &body;
            a.density = body.mass > 0 ? 0 : 1;
        }
        return (in ? in : scene)->createActor(a);
    }
};
