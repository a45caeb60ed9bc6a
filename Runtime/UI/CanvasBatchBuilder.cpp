#include "Runtime/UI/CanvasBatchBuilder.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace CanvasBatchBuilderDetail
{
struct SortKey
{
    int layer;
    int material;
    int texture;
    int index;
    bool operator<(const SortKey& o) const
    {
        if (layer != o.layer)
            return layer < o.layer;
        if (material != o.material)
            return material < o.material;
        if (texture != o.texture)
            return texture < o.texture;
        return index < o.index;
    }
};

struct Batch
{
    int vertexCount;
    int first;  // into the sorted elements
    int count;
    bool drawable;
};

uint8_t MultiplyChannel(uint8_t c, int e)
{
    return uint8_t((int(c) * (e + 1)) >> 8);
}
} // namespace CanvasBatchBuilderDetail

using namespace CanvasBatchBuilderDetail;

bool CanvasRectsOverlap(const float* a, const float* b)
{
    // Written as "separated" so that a NaN never separates.
    const bool separated = a[0] + a[2] < b[0] || b[0] + b[2] < a[0] || a[1] + a[3] < b[1] || b[1] + b[3] < a[1];
    return !separated;
}

void ComputeCanvasElementLayers(const CanvasElement* elements, int count, int* layers)
{
    for (int i = 0; i < count; ++i)
    {
        int layer = 0;
        for (int j = 0; j < i; ++j)
            if (layers[j] + 1 > layer && CanvasRectsOverlap(elements[i].rect, elements[j].rect))
                layer = layers[j] + 1;
        layers[i] = layer;
    }
}

int CanvasAlphaFactor(float alpha)
{
    if (std::isnan(alpha))
        alpha = 0.0f;
    const float scaled = std::floor(alpha * 255.0f + 0.5f);
    const int a = scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : int(scaled);
    return (a & 0xFF) + 1;
}

void ReleaseBatchedMesh(CanvasBatchedMesh& mesh)
{
    if (mesh.mesh)
        DeleteObjectAndUnpersist(mesh.mesh);
    mesh.mesh = nullptr;
    mesh.materials.clear();
    for (MaterialPropertyBlock* block : mesh.propertyBlocks)
        delete block;
    mesh.propertyBlocks.clear();
    mesh.nested.clear();
}

void BuildBatchedMesh(const CanvasElement* elements, int count, float alpha, bool normals, bool positionUVs,
                      CanvasBatchedMesh& out, const char* name)
{
    ReleaseBatchedMesh(out);
    out.droppedQuads = 0;
    if (count < 0)
        count = 0;

    // Layering and the sort.
    std::vector<int> layers(static_cast<size_t>(count));
    ComputeCanvasElementLayers(elements, count, layers.data());
    std::vector<SortKey> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keys[size_t(i)] = SortKey{layers[size_t(i)], elements[i].material, elements[i].texture, i};
    std::sort(keys.begin(), keys.end());

    // Elements in key order, while the 16-bit indices reach their vertices.
    std::vector<const CanvasElement*> sorted;
    sorted.reserve(size_t(count));
    int totalVertices = 0;
    bool full = false;
    for (const SortKey& key : keys)
    {
        const CanvasElement& e = elements[key.index];
        const int vertices = e.nested ? 0 : (e.vertexCount > 0 ? e.vertexCount : 0);
        if (vertices > 0 && (full || totalVertices + vertices > kCanvasMaxBatchedVertices))
        {
            full = true;
            out.droppedQuads += vertices / 4;
            continue;
        }
        totalVertices += vertices;
        sorted.push_back(&e);
    }
    if (out.droppedQuads > 0)
        VOREL_WARNING((std::string("Canvas \"") + (name ? name : "") + "\": " + std::to_string(out.droppedQuads) +
                       " quads left out, a canvas draws at most 65536 vertices")
                          .c_str());

    // Batches.
    std::vector<Batch> batches;
    for (size_t i = 0; i < sorted.size();)
    {
        if (sorted[i]->nested)
        {
            batches.push_back(Batch{0, int(i), 1, false});
            ++i;
            continue;
        }
        Batch batch{0, int(i), 0, true};
        const int material = sorted[i]->material, texture = sorted[i]->texture;
        while (i < sorted.size() && !sorted[i]->nested && sorted[i]->material == material &&
               sorted[i]->texture == texture)
        {
            batch.vertexCount += sorted[i]->vertexCount > 0 ? sorted[i]->vertexCount : 0;
            ++batch.count;
            ++i;
        }
        batches.push_back(batch);
    }

    // The mesh and its layout.
    Mesh* mesh = Mesh::Produce(kMemBaseObject);
    mesh->Reset();
    mesh->AfterLoad(0);
    mesh->SetHideFlags(13);
    mesh->SetName("BatchedMesh");
    out.mesh = mesh;
    VertexStreamsLayout streams = {{13u, 0u, 0u, 0u}};
    uint32_t channels = 13u;
    int next = 1;
    if (normals)
    {
        streams.channelMasks[next++] = 34u;
        channels |= 34u;
    }
    if (positionUVs)
    {
        streams.channelMasks[next++] = 16u;
        channels |= 16u;
    }
    mesh->ResizeVertices(uint32_t(totalVertices), channels, streams, ChannelFormatsFloat);
    mesh->SetSubMeshCount(int64_t(batches.size()));
    for (size_t b = 0; b < batches.size(); ++b)
        mesh->SetIndexData(nullptr, size_t(batches[b].vertexCount / 4) * 6, b, 0,
                           kMeshIndices16Bit | kMeshIndicesReserveOnly | kMeshIndicesWholeMesh);

    // Vertices.
    const int factor = CanvasAlphaFactor(alpha);
    VertexData& data = mesh->GetVertexData();
    uint8_t* stream0 = data.GetChannelPointer(kVertexChannelVertex);
    StrideIterator<Vector2f> uv1 = data.MakeUVIterator<Vector2f>(1);
    StrideIterator<Vector3f> normalOut = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    StrideIterator<Vector4f> tangentOut = data.MakeTangentIterator<Vector4f>();
    size_t offset = 0;
    for (const Batch& batch : batches)
    {
        if (!batch.drawable)
            continue;
        for (int k = 0; k < batch.count; ++k)
        {
            const CanvasElement& e = *sorted[size_t(batch.first + k)];
            if (e.vertexCount <= 0 || !e.vertices)
                continue;
            UIVertex* target = reinterpret_cast<UIVertex*>(stream0) + offset;
            const int elementAlpha = (int(e.color.a) * factor) >> 8;
            for (int v = 0; v < e.vertexCount; ++v)
            {
                const UIVertex& source = e.vertices[v];
                UIVertex& d = target[v];
                d.position = e.matrix.MultiplyPoint3(source.position);
                d.uv = source.uv;
                d.color.r = MultiplyChannel(source.color.r, e.color.r);
                d.color.g = MultiplyChannel(source.color.g, e.color.g);
                d.color.b = MultiplyChannel(source.color.b, e.color.b);
                d.color.a = MultiplyChannel(source.color.a, elementAlpha);
            }
            if (positionUVs)
                for (int v = 0; v < e.vertexCount; ++v)
                    uv1[offset + size_t(v)] = Vector2f(e.vertices[v].position.x, e.vertices[v].position.y);
            if (normals)
            {
                const Vector3f n = e.matrix.MultiplyVector3(Vector3f(0, 0, -1));
                const Vector3f t = e.matrix.MultiplyVector3(Vector3f(1, 0, 0));
                for (int v = 0; v < e.vertexCount; ++v)
                {
                    normalOut[offset + size_t(v)] = n;
                    tangentOut[offset + size_t(v)] = Vector4f(t.x, t.y, t.z, -1.0f);
                }
            }
            offset += size_t(e.vertexCount);
        }
    }

    // Indices over every submesh, quad by quad.
    if (!batches.empty() && mesh->GetIndexCount16() > 0)
    {
        uint16_t* indices = mesh->GetSubMeshBuffer16(0);
        const int quads = totalVertices / 4;
        for (int q = 0; q < quads; ++q)
        {
            const uint16_t v = uint16_t(q * 4);
            uint16_t* i = indices + size_t(q) * 6;
            i[0] = v;
            i[1] = uint16_t(v + 1);
            i[2] = uint16_t(v + 2);
            i[3] = uint16_t(v + 2);
            i[4] = uint16_t(v + 3);
            i[5] = v;
        }
    }
    for (size_t b = 0; b < batches.size(); ++b)
        mesh->RecalculateSubMeshVertexRange(b);
    mesh->RecalculateBounds();
    mesh->SetChannelsDirty(channels, true);

    // Per-batch outputs.
    static const FastPropertyName kMainTex("_MainTex");
    for (const Batch& batch : batches)
    {
        const CanvasElement& first = *sorted[size_t(batch.first)];
        out.materials.push_back(batch.drawable ? first.material : 0);
        MaterialPropertyBlock* block = nullptr;
        if (batch.drawable && first.texture)
            if (Texture* texture = InstanceIDToObjectOfClass<Texture>(first.texture))
            {
                block = new MaterialPropertyBlock();
                block->AddTexture(kMainTex.index, texture->GetDimension(), texture->GetTextureID());
            }
        out.propertyBlocks.push_back(block);
        out.nested.push_back(batch.drawable ? 0 : 1);
    }
    out.alpha = alpha;
}
