#pragma once

// The mesh tests' recording component (class 33 stands in) and the recording-device fixture.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Takes a mesh's messages and records their names. In a namespace of its own: the engine's mesh
// filter of the same class ID lives in the shared library.
namespace MeshTestClasses
{
class MeshFilter : public Component
{
    VOREL_OBJECT_CLASS(MeshFilter, Component)

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), node(this) {}
    ObjectListNode<Object> node;
    std::vector<std::string> messages;
    intptr_t lastData = 0;
};
} // namespace MeshTestClasses
using MeshTestClasses::MeshFilter;

// A mesh and the recording device as the global device for one test.
class MeshDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetGraphicsCaps();
        SetGfxDevice(&device);
        mesh = Mesh::Produce(kMemGeometry);
    }
    void TearDown() override
    {
        DeleteObjectLocked(mesh);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = saved;
    }
    size_t CountLog(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : device.Log())
            n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    GfxDeviceRecording device;
    GraphicsCaps saved;
    Mesh* mesh = nullptr;
};
