#include "Tools/DataBuilder/OcclusionContent.h"

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/TypeTreeValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace OcclusionContentDetail
{
const char kObjects[] = "occlusion objects";
const char kGates[] = "occlusion gates";
const char kClusters[] = "occlusion clusters";

// "[(a, b, ...), ...]" with every tuple of the arity, flattened into out.
bool ReadTuples(const std::string& text, size_t arity, std::vector<float>& out, std::string& error)
{
    size_t at = 0;
    auto peek = [&]() {
        while (at < text.size() && std::isspace((unsigned char)text[at]))
            ++at;
        return at < text.size() ? text[at] : '\0';
    };
    auto expect = [&](char c) {
        if (peek() != c)
            return false;
        ++at;
        return true;
    };
    const std::string shape = "a list [(...), ...] of tuples of " + std::to_string(arity) + " numbers";
    if (!expect('['))
        return error = shape, false;
    if (expect(']'))
        return peek() == '\0' || (error = shape, false);
    for (;;)
    {
        if (!expect('('))
            return error = shape, false;
        for (size_t i = 0; i < arity; ++i)
        {
            if (i > 0 && !expect(','))
                return error = shape, false;
            peek();
            const char* start = text.c_str() + at;
            char* end = nullptr;
            const float value = std::strtof(start, &end);
            if (end == start || !std::isfinite(value))
                return error = shape, false;
            at += size_t(end - start);
            out.push_back(value);
        }
        if (!expect(')'))
            return error = shape, false;
        if (expect(','))
            continue;
        if (expect(']') && peek() == '\0')
            return true;
        return error = shape, false;
    }
}

bool ToIndex(float value, int& out, std::string& error)
{
    if (value != std::floor(value) || value < -1.0f || value > 2147483520.0f)
    {
        error = "user indices, clusters and gates are integers from -1 on";
        return false;
    }
    out = int(value);
    return true;
}

OcclusionBox BoxAt(const float* v)
{
    return OcclusionBox{Vector3f(v[0], v[1], v[2]), Vector3f(v[3], v[4], v[5])};
}
} // namespace OcclusionContentDetail

using namespace OcclusionContentDetail;

bool IsOcclusionContentAssignment(const std::string& className, const std::string& path)
{
    return className == "SceneSettings" && (path == kObjects || path == kGates || path == kClusters);
}

bool ApplyOcclusionContent(Object& settings, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                           std::string& error)
{
    std::vector<OcclusionObjectDesc> objects;
    std::vector<OcclusionGateDesc> gates;
    std::vector<OcclusionBox> clusters;
    bool any = false;
    for (const DataFieldAssignment& assignment : assignments)
    {
        const bool isObjects = assignment.path == kObjects;
        const bool isGates = assignment.path == kGates;
        if (!isObjects && !isGates && assignment.path != kClusters)
            continue;
        any = true;
        errorLine = assignment.line;
        const size_t arity = isObjects ? 9 : isGates ? 7 : 6;
        std::vector<float> values;
        if (!ReadTuples(assignment.value, arity, values, error))
        {
            error = assignment.path + ": " + error;
            return false;
        }
        for (size_t at = 0; at < values.size(); at += arity)
        {
            const float* v = &values[at];
            if (isObjects)
            {
                OcclusionObjectDesc object;
                if (!ToIndex(v[0], object.userIndex, error) || !ToIndex(v[1], object.cluster, error) ||
                    !ToIndex(v[2], object.gate, error))
                    return error = assignment.path + ": " + error, false;
                object.box = BoxAt(v + 3);
                objects.push_back(object);
            }
            else if (isGates)
            {
                OcclusionGateDesc gate;
                if (!ToIndex(v[0], gate.userIndex, error))
                    return error = assignment.path + ": " + error, false;
                gate.box = BoxAt(v + 1);
                gates.push_back(gate);
            }
            else
                clusters.push_back(BoxAt(v));
        }
    }
    if (!any)
        return true;
    const std::vector<uint8_t> tome = BuildOcclusionTome(objects, gates, clusters);
    // The bytes reach the stored field as its payload; the settings' read checks them like any
    // loaded data, so a tome the runtime refuses stops the build.
    OcclusionLoadStatus status = kOcclusionLoadOK;
    OcclusionTome* check = LoadOcclusionTome(tome.data(), tome.size(), &status);
    FreeOcclusionTome(check);
    if (!check)
    {
        error = "the occlusion lines do not make valid occlusion data (indices past their lists or inverted boxes)";
        return false;
    }
    TypeTreeValueSources sources;
    sources.readPayload = [&tome](const std::string&, std::string& bytes, std::string&) {
        bytes.assign(tome.begin(), tome.end());
        return true;
    };
    return ApplyFieldAssignments(settings, {{"m_PVSData", "file \"occlusion data\""}}, error, &sources);
}

bool IsSceneFileName(const std::string& name)
{
    if (name == "mainData")
        return true;
    if (name.size() <= 5 || name.compare(0, 5, "level") != 0)
        return false;
    for (size_t i = 5; i < name.size(); ++i)
        if (!std::isdigit((unsigned char)name[i]))
            return false;
    return true;
}
