#include "Tools/DataBuilder/MeshContent.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <cctype>
#include <cstdlib>

namespace MeshContentDetail
{
const char* const kChannels[] = {"vertices", "normals", "tangents", "uv", "uv2", "colors"};

struct TopologyName
{
    const char* name;
    int topology;
};
const TopologyName kTopologies[] = {
    {"triangles", kPrimitiveTriangles}, {"strip", kPrimitiveTriangleStrip}, {"quads", kPrimitiveQuads},
    {"lines", kPrimitiveLines},         {"linestrip", kPrimitiveLineStrip}, {"points", kPrimitivePoints},
};

// "submesh[N]" into N; -1 for any other path, -2 for an index that is not a number below 65536.
long SubMeshIndex(const std::string& path)
{
    static const std::string prefix = "submesh[";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.back() != ']')
        return -1;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -2;
    const long index = std::strtol(digits.c_str(), nullptr, 10);
    return index <= 65535 ? index : -2;
}

// "blendShape[N]" into N; -1 for any other path, -2 for an index that is not a number below 65536.
long BlendShapeChannelIndex(const std::string& path)
{
    static const std::string prefix = "blendShape[";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.back() != ']')
        return -1;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -2;
    const long index = std::strtol(digits.c_str(), nullptr, 10);
    return index <= 65535 ? index : -2;
}

bool IsWholeNumber(float value, float limit)
{
    return value >= 0.0f && value < limit && float(int64_t(value)) == value;
}

// A cursor over an array text: numbers, tuples of numbers and lists of either.
class ArrayText
{
public:
    explicit ArrayText(const std::string& text) : m_Text(text) {}

    // "[(a, b, ...), ...]" with every tuple of the given arity, flattened into out.
    bool ReadTupleList(size_t arity, std::vector<float>& out, std::string& error)
    {
        if (!Expect('['))
            return Fail("an array in [ ] is expected", error);
        if (Peek() == ']')
            return ++m_At, AtEnd(error);
        for (;;)
        {
            if (!Expect('('))
                return Fail("each element is a tuple in ( ) of " + std::to_string(arity) + " numbers", error);
            for (size_t i = 0; i < arity; ++i)
            {
                float value = 0.0f;
                if ((i > 0 && !Expect(',')) || !ReadNumber(value))
                    return Fail("each element is a tuple of " + std::to_string(arity) + " numbers", error);
                out.push_back(value);
            }
            if (!Expect(')'))
                return Fail("each element is a tuple of " + std::to_string(arity) + " numbers", error);
            if (Expect(','))
                continue;
            if (Expect(']'))
                return AtEnd(error);
            return Fail("the elements are separated by ','", error);
        }
    }

    // "[i, j, ...]" of non-negative integers below 2^32.
    bool ReadIndexList(std::vector<uint32_t>& out, std::string& error)
    {
        if (!Expect('['))
            return Fail("an index list in [ ] is expected", error);
        if (Peek() == ']')
            return ++m_At, AtEnd(error);
        for (;;)
        {
            SkipSpace();
            size_t end = m_At;
            while (end < m_Text.size() && std::isdigit((unsigned char)m_Text[end]))
                ++end;
            if (end == m_At || end - m_At > 10)
                return Fail("the indices are non-negative integers", error);
            const unsigned long long value = std::strtoull(m_Text.c_str() + m_At, nullptr, 10);
            if (value > 0xFFFFFFFFull)
                return Fail("the indices are non-negative integers", error);
            out.push_back(uint32_t(value));
            m_At = end;
            if (Expect(','))
                continue;
            if (Expect(']'))
                return AtEnd(error);
            return Fail("the indices are separated by ','", error);
        }
    }

    // "((cx, cy, cz), (ex, ey, ez))".
    bool ReadBounds(AABB& bounds, std::string& error)
    {
        float values[6];
        if (!Expect('('))
            return Fail("bounds are ((centre), (extent)) of three numbers each", error);
        for (int tuple = 0; tuple < 2; ++tuple)
        {
            if ((tuple == 1 && !Expect(',')) || !Expect('('))
                return Fail("bounds are ((centre), (extent)) of three numbers each", error);
            for (int i = 0; i < 3; ++i)
                if ((i > 0 && !Expect(',')) || !ReadNumber(values[tuple * 3 + i]))
                    return Fail("bounds are ((centre), (extent)) of three numbers each", error);
            if (!Expect(')'))
                return Fail("bounds are ((centre), (extent)) of three numbers each", error);
        }
        if (!Expect(')'))
            return Fail("bounds are ((centre), (extent)) of three numbers each", error);
        bounds = AABB(Vector3f(values[0], values[1], values[2]), Vector3f(values[3], values[4], values[5]));
        return AtEnd(error);
    }

private:
    void SkipSpace()
    {
        while (m_At < m_Text.size() && std::isspace((unsigned char)m_Text[m_At]))
            ++m_At;
    }
    char Peek()
    {
        SkipSpace();
        return m_At < m_Text.size() ? m_Text[m_At] : '\0';
    }
    bool Expect(char c)
    {
        if (Peek() != c)
            return false;
        ++m_At;
        return true;
    }
    bool ReadNumber(float& value)
    {
        SkipSpace();
        const char* start = m_Text.c_str() + m_At;
        char* end = nullptr;
        value = std::strtof(start, &end);
        if (end == start)
            return false;
        m_At += size_t(end - start);
        return true;
    }
    bool AtEnd(std::string& error)
    {
        SkipSpace();
        return m_At == m_Text.size() || Fail("unexpected text after the array", error);
    }
    bool Fail(const std::string& reason, std::string& error)
    {
        error = reason + " (at character " + std::to_string(m_At + 1) + ")";
        return false;
    }

    const std::string& m_Text;
    size_t m_At = 0;
};

// Keeps the first error the engine logs on this thread while it lives, for the setters that
// report a refusal only through the log.
class SetterErrorCapture
{
public:
    SetterErrorCapture() : m_Previous(GetLogPreprocessHook())
    {
        s_Active = this;
        SetLogPreprocessHook(&Hook);
    }
    ~SetterErrorCapture()
    {
        SetLogPreprocessHook(m_Previous);
        s_Active = nullptr;
    }
    SetterErrorCapture(const SetterErrorCapture&) = delete;
    SetterErrorCapture& operator=(const SetterErrorCapture&) = delete;

    // Takes the captured message (empty when none) and starts over.
    std::string Take()
    {
        std::string message;
        message.swap(m_Message);
        return message;
    }

private:
    static void Hook(const char* message, std::string& scriptStack, std::string& consoleStack, int errorNum,
                     std::string& file, int& line, uint32_t mode, int instanceID)
    {
        SetterErrorCapture* self = s_Active;
        if (self && self->m_Message.empty() && LogTypeForMode(mode) == kLogTypeError && message)
            self->m_Message = message;
        if (self && self->m_Previous)
            self->m_Previous(message, scriptStack, consoleStack, errorNum, file, line, mode, instanceID);
    }

    static thread_local SetterErrorCapture* s_Active;
    LogPreprocessHook m_Previous;
    std::string m_Message;
};
thread_local SetterErrorCapture* SetterErrorCapture::s_Active = nullptr;

// The text of the value: inline, or the bytes of the file named by `file "path"`.
bool ResolveValue(const std::string& value,
                  const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                  std::string& text, std::string& error)
{
    static const std::string prefix = "file \"";
    if (value.compare(0, prefix.size(), prefix) != 0)
    {
        text = value;
        return true;
    }
    if (value.size() < prefix.size() + 2 || value.back() != '"')
    {
        error = "a file value is file \"<path>\"";
        return false;
    }
    return readFile(value.substr(prefix.size(), value.size() - prefix.size() - 1), text, error);
}

bool ApplyChannel(Mesh& mesh, const std::string& path, const std::string& text, SetterErrorCapture& capture,
                  std::string& error)
{
    const size_t arity = path == "vertices" || path == "normals" ? 3 : path == "uv" || path == "uv2" ? 2 : 4;
    std::vector<float> values;
    if (!ArrayText(text).ReadTupleList(arity, values, error))
        return false;
    const size_t count = values.size() / arity;
    if (path == "vertices")
        mesh.SetVertices(reinterpret_cast<const Vector3f*>(values.data()), count);
    else if (path == "normals")
        mesh.SetNormals(reinterpret_cast<const Vector3f*>(values.data()), count);
    else if (path == "tangents")
        mesh.SetTangents(reinterpret_cast<const Vector4f*>(values.data()), count);
    else if (path == "uv" || path == "uv2")
        mesh.SetUv(path == "uv" ? 0 : 1, reinterpret_cast<const Vector2f*>(values.data()), count);
    else
        mesh.SetColors(reinterpret_cast<const ColorRGBA*>(values.data()), count);
    error = capture.Take();
    return error.empty();
}

bool ApplyBindPoses(Mesh& mesh, const std::string& text, std::string& error)
{
    std::vector<float> values;
    if (!ArrayText(text).ReadTupleList(16, values, error))
        return false;
    mesh.SetBindposes(reinterpret_cast<const Matrix4x4f*>(values.data()), values.size() / 16);
    // The animator binding maps one bone-name hash per bind pose; the builder names bone i "bone<i>".
    DynamicArray<uint32_t>& hashes = mesh.GetBoneNameHashes();
    hashes.clear();
    for (size_t i = 0; i < values.size() / 16; ++i)
        hashes.push_back(ComputeBindingHash("bone" + std::to_string(i)));
    return true;
}

// boneNames = ["Hips", "Hips/Knee", ...]: one skeleton path per bind pose; bone i's hash becomes the
// CRC-32 of its path, which is how an avatar names its nodes, so that an animator without
// transforms finds the bones in its skeleton.
bool ReadBoneNames(const std::string& text, std::vector<std::string>& names, std::string& error)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] != '[')
    {
        error = "bone names are [\"<path>\", ...]";
        return false;
    }
    ++at;
    for (;;)
    {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            break;
        if (text[at] == ']' && names.empty())
        {
            if (text.find_first_not_of(" \t", at + 1) == std::string::npos)
                return true;
            error = "text after ']'";
            return false;
        }
        if (text[at] != '"')
            break;
        const size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            break;
        names.push_back(text.substr(at + 1, end - at - 1));
        at = text.find_first_not_of(" \t", end + 1);
        if (at == std::string::npos)
            break;
        if (text[at] == ']')
        {
            if (text.find_first_not_of(" \t", at + 1) != std::string::npos)
            {
                error = "text after ']'";
                return false;
            }
            return true;
        }
        if (text[at] != ',')
            break;
        ++at;
    }
    error = "bone names are [\"<path>\", ...]";
    return false;
}

bool ApplyBoneWeights(Mesh& mesh, const std::string& text, SetterErrorCapture& capture, std::string& error)
{
    std::vector<float> values;
    if (!ArrayText(text).ReadTupleList(8, values, error))
        return false;
    std::vector<BoneInfluence> weights(values.size() / 8);
    for (size_t i = 0; i < weights.size(); ++i)
        for (int k = 0; k < 4; ++k)
        {
            weights[i].weight[k] = values[i * 8 + k];
            const float index = values[i * 8 + 4 + k];
            if (!IsWholeNumber(index, 65536.0f))
            {
                error = "bone weight " + std::to_string(i) + ": the bone indices are whole numbers from 0 to 65535";
                return false;
            }
            weights[i].boneIndex[k] = int32_t(index);
        }
    mesh.SetBoneWeights(weights.data(), weights.size());
    error = capture.Take();
    return error.empty();
}

// One frame of channel N: "\"name\" fullWeight [(index, dx, dy, dz, nx, ny, nz, tx, ty, tz), ...]".
bool ApplyBlendShapeFrame(Mesh& mesh, long channel, const std::string& value,
                          const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                          std::string& error)
{
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    const size_t nameEnd = value.size() > 1 && value[0] == '"' ? value.find('"', 1) : std::string::npos;
    const size_t weightEnd = nameEnd == std::string::npos ? nameEnd : value.find(' ', nameEnd + 2);
    if (nameEnd == std::string::npos || weightEnd == std::string::npos || value[nameEnd + 1] != ' ')
    {
        error = "a blend-shape frame is '\"<name>\" <full weight> [(index, position delta, normal delta, tangent "
                "delta), ...]'";
        return false;
    }
    const std::string name = value.substr(1, nameEnd - 1);
    const std::string weightText = value.substr(nameEnd + 2, weightEnd - nameEnd - 2);
    char* end = nullptr;
    const float fullWeight = std::strtof(weightText.c_str(), &end);
    if (weightText.empty() || *end != '\0' || !(fullWeight > 0.0f))
    {
        error = "the full weight of a blend-shape frame is a number above 0";
        return false;
    }
    std::string text;
    std::vector<float> values;
    if (!ResolveValue(value.substr(weightEnd + 1), readFile, text, error) ||
        !ArrayText(text).ReadTupleList(10, values, error))
        return false;
    if (size_t(channel) > shapes.channels.size() ||
        (size_t(channel) < shapes.channels.size() && size_t(channel) + 1 != shapes.channels.size()))
    {
        error = "blend-shape channels are numbered from 0 in order, their frames on consecutive lines";
        return false;
    }
    if (size_t(channel) == shapes.channels.size())
        shapes.channels.push_back(MeshBlendShapeChannel{name, ComputeBindingHash(name), int32_t(shapes.shapes.size()), 0});
    MeshBlendShapeChannel& target = shapes.channels.back();
    if (target.name != name)
    {
        error = "the frames of one blend-shape channel carry its one name ('" + target.name + "')";
        return false;
    }
    if (target.frameCount > 0 && !(fullWeight > shapes.fullWeights[shapes.fullWeights.size() - 1]))
    {
        error = "the full weights of a channel's frames increase from frame to frame";
        return false;
    }
    MeshBlendShape frame = {uint32_t(shapes.vertices.size()), uint32_t(values.size() / 10), false, false};
    for (size_t i = 0; i < values.size(); i += 10)
    {
        if (!IsWholeNumber(values[i], float(mesh.GetVertexCount())))
        {
            error = "the vertex index " + std::to_string(values[i]) + " names no vertex of the mesh";
            return false;
        }
        BlendShapeVertex v = {Vector3f(values[i + 1], values[i + 2], values[i + 3]),
                              Vector3f(values[i + 4], values[i + 5], values[i + 6]),
                              Vector3f(values[i + 7], values[i + 8], values[i + 9]), uint32_t(values[i])};
        frame.hasNormals = frame.hasNormals || v.normal != Vector3f::zero;
        frame.hasTangents = frame.hasTangents || v.tangent != Vector3f::zero;
        shapes.vertices.push_back(v);
    }
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(fullWeight);
    ++target.frameCount;
    return true;
}

bool ApplySubMesh(Mesh& mesh, long subMesh, const std::string& value,
                  const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                  SetterErrorCapture& capture, std::string& error)
{
    const size_t space = value.find(' ');
    const std::string name = value.substr(0, space);
    const TopologyName* topology = nullptr;
    for (const TopologyName& entry : kTopologies)
        if (name == entry.name)
            topology = &entry;
    if (!topology || space == std::string::npos)
    {
        error = "a submesh is '<topology> [indices]' with the topology one of triangles, strip, quads, lines, "
                "linestrip, points";
        return false;
    }
    std::string text;
    std::vector<uint32_t> indices;
    if (!ResolveValue(value.substr(space + 1), readFile, text, error) || !ArrayText(text).ReadIndexList(indices, error))
        return false;
    if (size_t(subMesh) >= mesh.GetSubMeshCount())
        mesh.SetSubMeshCount(subMesh + 1);
    static const uint32_t kNone = 0;
    mesh.SetIndices(indices.empty() ? &kNone : indices.data(), indices.size(), size_t(subMesh), topology->topology);
    error = capture.Take();
    return error.empty();
}
} // namespace MeshContentDetail

bool IsMeshContentAssignment(const std::string& className, const std::string& path)
{
    using namespace MeshContentDetail;
    if (className != "Mesh")
        return false;
    if (path == "primitive" || path == "bounds" || path == "m_MeshCompression" || path == "bindposes" ||
        path == "boneNames" || path == "boneWeights" || SubMeshIndex(path) != -1 || BlendShapeChannelIndex(path) != -1)
        return true;
    for (const char* channel : kChannels)
        if (path == channel)
            return true;
    return false;
}

bool ApplyMeshContent(Object& object, const std::vector<DataFieldAssignment>& assignments,
                      const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                      int& errorLine, std::string& error)
{
    using namespace MeshContentDetail;
    Mesh& mesh = static_cast<Mesh&>(object);
    SetterErrorCapture capture;
    bool geometry = false;
    bool explicitBounds = false;
    AABB bounds;
    int compression = -1;
    std::vector<std::string> boneNames;
    int boneNamesLine = 0;
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (!IsMeshContentAssignment("Mesh", assignment.path))
            continue;
        errorLine = assignment.line;
        geometry = geometry || assignment.path != "m_MeshCompression";
        std::string reason;
        bool applied = true;
        if (assignment.path == "m_MeshCompression")
        {
            // The stored form switches on the level, so it is set on the mesh, not in its bytes.
            const std::string& value = assignment.value;
            if (value.size() == 1 && value[0] >= '0' && value[0] <= '3')
                compression = value[0] - '0';
            else
            {
                reason = "the compression level is 0 (off), 1 (low), 2 (medium) or 3 (high)";
                applied = false;
            }
        }
        else if (assignment.path == "primitive")
        {
            const std::string& value = assignment.value;
            const std::string shape = value.size() >= 2 && value.front() == '"' && value.back() == '"'
                                          ? value.substr(1, value.size() - 2) : value;
            if (!BuildPrimitiveMesh(shape, mesh))
            {
                reason = "the primitive '" + shape + "' is none of cube, sphere, capsule, cylinder, plane, quad, icosahedron, icosphere, pyramid";
                applied = false;
            }
        }
        else if (assignment.path == "bounds")
        {
            std::string text;
            applied = ResolveValue(assignment.value, readFile, text, reason) && ArrayText(text).ReadBounds(bounds, reason);
            explicitBounds = applied;
        }
        else if (assignment.path == "boneNames")
        {
            std::string text;
            boneNames.clear();
            applied = ResolveValue(assignment.value, readFile, text, reason) && ReadBoneNames(text, boneNames, reason);
            boneNamesLine = assignment.line;
        }
        else if (assignment.path == "bindposes" || assignment.path == "boneWeights")
        {
            std::string text;
            applied = ResolveValue(assignment.value, readFile, text, reason) &&
                      (assignment.path == "bindposes" ? ApplyBindPoses(mesh, text, reason)
                                                      : ApplyBoneWeights(mesh, text, capture, reason));
        }
        else if (const long channel = BlendShapeChannelIndex(assignment.path); channel != -1)
        {
            if (channel < 0)
            {
                reason = "the blend-shape channel index is a number from 0 to 65535";
                applied = false;
            }
            else
                applied = ApplyBlendShapeFrame(mesh, channel, assignment.value, readFile, reason);
        }
        else if (const long subMesh = SubMeshIndex(assignment.path); subMesh != -1)
        {
            if (subMesh < 0)
            {
                reason = "the submesh index is a number from 0 to 65535";
                applied = false;
            }
            else
                applied = ApplySubMesh(mesh, subMesh, assignment.value, readFile, capture, reason);
        }
        else
        {
            std::string text;
            applied = ResolveValue(assignment.value, readFile, text, reason) &&
                      ApplyChannel(mesh, assignment.path, text, capture, reason);
        }
        if (!applied)
        {
            error = assignment.path + ": " + reason;
            return false;
        }
    }
    if (boneNamesLine)
    {
        if (boneNames.size() != mesh.GetBindposes().size())
        {
            errorLine = boneNamesLine;
            error = "boneNames: " + std::to_string(boneNames.size()) + " bone names for " +
                    std::to_string(mesh.GetBindposes().size()) + " bind poses";
            return false;
        }
        DynamicArray<uint32_t>& hashes = mesh.GetBoneNameHashes();
        hashes.clear();
        for (const std::string& name : boneNames)
            hashes.push_back(ComputeBindingHash(name));
    }
    if (mesh.HasBoneWeights() &&
        (mesh.GetMinBoneIndex() < 0 || size_t(mesh.GetMaxBoneIndex()) >= mesh.GetBindposes().size()))
    {
        error = "boneWeights: a bone index names no bind pose (there are " +
                std::to_string(mesh.GetBindposes().size()) + ")";
        return false;
    }
    mesh.RefreshLayout();
    if (geometry)
    {
        if (explicitBounds)
            mesh.SetBounds(bounds);
        else
            mesh.RecalculateBounds();
    }
    if (compression >= 0)
        mesh.SetMeshCompression(compression);
    return true;
}
