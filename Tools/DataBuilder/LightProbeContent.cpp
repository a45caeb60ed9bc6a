#include "Tools/DataBuilder/LightProbeContent.h"

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/TypeTreeValues.h"

#include <utility>

namespace LightProbeContentDetail
{
const char* const kFields[] = {"bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays"};

// The first field name of a path ("tetrahedra[2].indices[0]" gives "tetrahedra").
std::string FirstField(const std::string& path) { return path.substr(0, path.find_first_of(".[")); }
} // namespace LightProbeContentDetail

using namespace LightProbeContentDetail;

bool IsLightProbeContentAssignment(const std::string& className, const std::string& path)
{
    if (className != "LightProbes")
        return false;
    const std::string field = FirstField(path);
    for (const char* name : kFields)
        if (field == name)
            return true;
    return false;
}

bool ApplyLightProbeContent(Object& probes, const std::vector<DataFieldAssignment>& assignments,
                            const TypeTreeValueSources& sources, int& errorLine, std::string& error)
{
    std::vector<const DataFieldAssignment*> lines;
    for (const DataFieldAssignment& assignment : assignments)
        if (IsLightProbeContentAssignment("LightProbes", assignment.path))
            lines.push_back(&assignment);
    if (lines.empty())
        return true;

    // Each line on its own first, so that a malformed one is named by its line.
    BinaryWriteTransfer writer;
    probes.TransferWrite(writer);
    TypeTree tree;
    GenerateTypeTree(probes, tree, 0);
    TypeTreeValue value;
    if (!DecodeTypeTreeValue(tree, writer.GetBuffer().data(), writer.GetBuffer().size(), value, error))
    {
        errorLine = lines.front()->line;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> all;
    for (const DataFieldAssignment* line : lines)
    {
        if (!AssignTypeTreeValue(value, line->path, line->value, error, &sources))
        {
            errorLine = line->line;
            return false;
        }
        all.emplace_back(line->path, line->value);
    }

    // Then all of them in one read, which checks the tables against each other.
    std::string reason;
    const bool applied = ApplyFieldAssignments(probes, all, reason, &sources);
    const LightProbes& read = static_cast<const LightProbes&>(probes);
    if (const char* problem = read.GetDataProblem())
    {
        errorLine = lines.back()->line;
        for (const DataFieldAssignment* line : lines)
            if (FirstField(line->path) == read.GetDataProblemField())
                errorLine = line->line;
        error = std::string("the light probe data is refused: ") + problem;
        return false;
    }
    if (!applied)
    {
        errorLine = lines.front()->line;
        error = reason;
        return false;
    }
    return true;
}
