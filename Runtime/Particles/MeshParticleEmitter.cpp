#include "Runtime/Particles/MeshParticleEmitter.h"

#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystemTime.h"

#include <cmath>
#include <cstring>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)
VOREL_IMPLEMENT_CLASS(MeshParticleEmitter, &MeshParticleEmitter::InitializeClass, nullptr, &MeshParticleEmitter::CleanupClass)

namespace
{
void ReseedMeshGenerator() { MeshParticleEmitter::Generator().SetSeed(4); }

Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t index)
{
    Vector3f v;
    std::memcpy(&v, base + size_t(stride) * index, sizeof(v));
    return v;
}

bool InRange(const uint16_t* t, uint32_t vertexCount)
{
    return t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
}

// A strip triangle ending at e is usable when its three indices differ and lie inside the mesh.
bool UsableStripTriangle(const uint16_t* indices, uint32_t e, uint32_t vertexCount)
{
    const uint16_t* t = indices + e - 2;
    return t[0] != t[1] && t[1] != t[2] && t[0] != t[2] && InRange(t, vertexCount);
}
} // namespace

void HandMeshToParticleEmitter(Component& filter, PPtr<Mesh> mesh)
{
    GameObject* gameObject = filter.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (auto* emitter = static_cast<MeshParticleEmitter*>(gameObject->QueryComponentByDerivedClass(ClassID::MeshParticleEmitter)))
        if (emitter->GetMesh() != mesh)
            emitter->SetMesh(mesh);
}

ParticleRandom& MeshParticleEmitter::Generator()
{
    static ParticleRandom generator(4);
    return generator;
}

void MeshParticleEmitter::InitializeClass()
{
    ReseedMeshGenerator();
    CallbackSlots::Add(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedMeshGenerator);
}

void MeshParticleEmitter::CleanupClass()
{
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ReseedMeshGenerator);
}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::FinishMeshParticle(const Frame& frame, Particle& p, const Vector3f& vertex, const Vector3f& normal,
                                             bool hasNormal)
{
    ParticleRandom& generator = Generator();
    const Vector3f m = frame.scaleDelta.MultiplyPoint3(vertex);
    Vector3f n(0.0f, 0.0f, 0.0f);
    if (hasNormal)
    {
        n = frame.normalMatrix.MultiplyVector3(normal);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        n = squared > 0.0f ? n / std::sqrt(squared) : Vector3f(0.0f, 0.0f, 0.0f);
    }
    p.position = m_PreviousEmitterPosition;
    p.position = p.position + frame.velocity * RandomRange(generator, 0.0f, frame.deltaTime);
    p.position = p.position + (m_EmitterPosition - m_PreviousEmitterPosition) * generator.GetFloat();
    p.position = p.position + frame.rotation.MultiplyVector3(m);
    p.velocity = frame.velocity + n * RandomRange(generator, m_MinNormalVelocity, m_MaxNormalVelocity);
    FinishNewParticle(generator, p, frame.rotation);
}

void MeshParticleEmitter::SetupParticleAtVertex(const Frame& frame, uint32_t vertex, Particle& p)
{
    InitParticleEnergy(Generator(), p, frame.deltaTime);
    const Vector3f position = ReadVector(frame.positions, frame.positionStride, vertex);
    const Vector3f normal = frame.normals != nullptr ? ReadVector(frame.normals, frame.normalStride, vertex) : Vector3f(0.0f, 0.0f, 0.0f);
    FinishMeshParticle(frame, p, position, normal, frame.normals != nullptr);
}

void MeshParticleEmitter::Blend(const Frame& frame, Particle& p, const uint16_t* corners)
{
    ParticleRandom& generator = Generator();
    float a = generator.GetFloat();
    float b = generator.GetFloat();
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float c = 1.0f - a - b;
    const Vector3f position = ReadVector(frame.positions, frame.positionStride, corners[0]) * a +
                              ReadVector(frame.positions, frame.positionStride, corners[1]) * b +
                              ReadVector(frame.positions, frame.positionStride, corners[2]) * c;
    Vector3f normal(0.0f, 0.0f, 0.0f);
    if (frame.normals != nullptr)
        normal = ReadVector(frame.normals, frame.normalStride, corners[0]) * a +
                 ReadVector(frame.normals, frame.normalStride, corners[1]) * b +
                 ReadVector(frame.normals, frame.normalStride, corners[2]) * c;
    FinishMeshParticle(frame, p, position, normal, frame.normals != nullptr);
}

bool MeshParticleEmitter::SetupParticleOnTriangle(const Frame& frame, Particle& p, const uint16_t* indices,
                                                  uint32_t triangleCount, uint32_t vertexCount)
{
    InitParticleEnergy(Generator(), p, frame.deltaTime);
    uint32_t k = Generator().Get() % triangleCount;
    // A triangle reaching outside the mesh is skipped for the next one in range (the caller made
    // sure that one exists).
    for (uint32_t tries = 0; !InRange(indices + 3 * k, vertexCount); ++tries)
    {
        if (tries >= triangleCount)
            return false;
        k = (k + 1) % triangleCount;
    }
    Blend(frame, p, indices + 3 * k);
    return true;
}

bool MeshParticleEmitter::SetupParticleOnStripTriangle(const Frame& frame, Particle& p, const uint16_t* indices,
                                                       uint32_t indexCount, uint32_t vertexCount)
{
    InitParticleEnergy(Generator(), p, frame.deltaTime);
    const uint32_t span = indexCount - 2;
    uint32_t e = Generator().Get() % span + 2;
    if (!UsableStripTriangle(indices, e, vertexCount))
    {
        // Draw again and walk up to the next usable triangle; one pass over the strip in all.
        uint32_t budget = span;
        bool found = false;
        while (!found && budget > 0)
        {
            e = Generator().Get() % span + 2;
            for (; e < indexCount && budget > 0; ++e, --budget)
                if (UsableStripTriangle(indices, e, vertexCount))
                {
                    found = true;
                    break;
                }
        }
        if (!found)
        {
            p = Particle{};
            return false;
        }
    }
    Blend(frame, p, indices + e - 2);
    return true;
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                                         int firstIndex)
{
    const size_t count = particles.size();
    if (size_t(firstIndex) >= count)
        return;
    Frame frame;
    frame.velocity = velocity;
    frame.rotation = rotation;
    frame.deltaTime = ParticleTime::DeltaTime();
    frame.scaleDelta.SetIdentity();
    if (const Transform* transform = GetTransformPtr())
    {
        Matrix4x4f world;
        transform->CalculateMatrixWithScaleDelta(world, frame.scaleDelta);
        frame.scaleDelta.Get(0, 3) = frame.scaleDelta.Get(1, 3) = frame.scaleDelta.Get(2, 3) = 0.0f;
    }
    Matrix3x3f s;
    s.FromMatrix4x4(frame.scaleDelta);
    frame.normalMatrix = rotation;
    frame.normalMatrix.MultiplyAssign(s);
    frame.normalMatrix.InvertTranspose();

    Mesh* mesh = m_Mesh.Get();
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0, vertexCount = 0;
    int topology = -1;
    if (mesh != nullptr && mesh->GetSubMeshCount() > 0 && mesh->GetSubMesh(0).indexCount != 0 && mesh->GetVertexCount() > 0 &&
        mesh->GetVertexData().GetDataPtr() != nullptr && mesh->GetVertexData().GetChannelPointer(0) != nullptr)
    {
        const SubMesh& sub = mesh->GetSubMesh(0);
        const DynamicArray<uint8_t>& buffer = mesh->GetIndexBuffer();
        if (sub.firstByte < buffer.size())
        {
            indices = reinterpret_cast<const uint16_t*>(buffer.data() + sub.firstByte);
            // Never past the stored indices, whatever the submesh claims.
            indexCount = uint32_t(std::min<size_t>(sub.indexCount, (buffer.size() - sub.firstByte) / 2));
        }
        vertexCount = mesh->GetVertexCount();
        topology = sub.topology;
    }

    // Triangle modes need one triangle inside the mesh; without one the mesh is not usable.
    const bool triangles = !m_Systematic && m_InterpolateTriangles;
    bool usable = indices != nullptr && indexCount > 0;
    if (usable && triangles && (topology == 0 || topology == 1))
    {
        usable = false;
        if (topology == 0)
            for (uint32_t t = 0; t + 3 <= indexCount && !usable; t += 3)
                usable = InRange(indices + t, vertexCount);
        else
            for (uint32_t e = 2; e < indexCount && !usable; ++e)
                usable = InRange(indices + e - 2, vertexCount);
    }

    if (!usable)
    {
        static const Vector3f kOrigin(0.0f, 0.0f, 0.0f);
        frame.positions = reinterpret_cast<const uint8_t*>(&kOrigin);
        frame.positionStride = 0;
        frame.normals = nullptr;
        frame.normalStride = 0;
        for (size_t i = size_t(firstIndex); i < count; ++i)
        {
            SetupParticleAtVertex(frame, 0, particles[i]);
            m_Info.Encapsulate(particles[i].position);
        }
        return;
    }

    const VertexData& vertices = mesh->GetVertexData();
    frame.positions = vertices.GetChannelPointer(0);
    frame.positionStride = vertices.GetChannelStride(0);
    frame.normals = vertices.GetChannelPointer(1);
    frame.normalStride = vertices.GetChannelStride(1);

    if (m_Systematic)
    {
        if (m_VertexCounter < 0 || uint32_t(m_VertexCounter) >= vertexCount)
            m_VertexCounter = 0;
        for (size_t i = size_t(firstIndex); i < count; ++i)
        {
            SetupParticleAtVertex(frame, uint32_t(m_VertexCounter), particles[i]);
            m_VertexCounter = uint32_t(m_VertexCounter + 1) >= vertexCount ? 0 : m_VertexCounter + 1;
            m_Info.Encapsulate(particles[i].position);
        }
    }
    else if (triangles)
    {
        if (topology != 0 && topology != 1)
            return;
        for (size_t i = size_t(firstIndex); i < count; ++i)
        {
            const bool set = topology == 0 ? SetupParticleOnTriangle(frame, particles[i], indices, indexCount / 3, vertexCount)
                                           : SetupParticleOnStripTriangle(frame, particles[i], indices, indexCount, vertexCount);
            if (set)
                m_Info.Encapsulate(particles[i].position);
        }
    }
    else
        for (size_t i = size_t(firstIndex); i < count; ++i)
        {
            const uint32_t vertex = Generator().Get() % vertexCount;
            SetupParticleAtVertex(frame, vertex, particles[i]);
            m_Info.Encapsulate(particles[i].position);
        }
}
