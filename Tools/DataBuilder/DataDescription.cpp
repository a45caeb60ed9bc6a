#include "Tools/DataBuilder/DataDescription.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Tools/DataBuilder/ShaderContent.h"
#include "Tools/DataBuilder/TypeTreeHash.h"
#include "Tools/DataBuilder/TypeTreeValues.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace
{
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The line without its comment; '#' inside a quoted string stays.
std::string WithoutComment(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '\\' && quoted)
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

std::string Where(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }

struct DeleteOnExit
{
    std::vector<Object*> objects;
    ~DeleteOnExit()
    {
        for (Object* object : objects)
            DeleteObjectLocked(object);
    }
};

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

// The assemblies into "<building>/Managed" (by file name; two inputs of one name are refused) and
// the runtime's configuration into "Managed/mono/config".
bool CopyBuildInputs(const DataBuildInputs& inputs, const std::string& building, std::string& error)
{
    if (inputs.managedFiles.empty() && inputs.monoConfig.empty())
        return true;
    const std::string managed = AppendPathName(building, "Managed");
    std::set<std::string> names;
    std::vector<std::pair<std::string, std::string>> copies;
    for (const std::string& file : inputs.managedFiles)
    {
        const std::string name = GetLastPathNameComponent(file);
        if (name.empty() || !names.insert(name).second)
        {
            error = "the managed file '" + file + "' has no name or one that another input has";
            return false;
        }
        copies.push_back({file, AppendPathName(managed, name)});
    }
    if (!inputs.monoConfig.empty())
        copies.push_back({inputs.monoConfig, AppendPathName(managed, "mono/config")});
    for (const std::pair<std::string, std::string>& copy : copies)
    {
        std::string bytes;
        if (!ReadWholeFile(copy.first, bytes))
        {
            error = "the input '" + copy.first + "' cannot be read";
            return false;
        }
        if (!CreateDirectoryRecursive(GetPathNameParent(copy.second)) || !WriteWholeFile(copy.second, bytes))
        {
            error = "cannot write " + copy.second;
            return false;
        }
    }
    return true;
}

std::string UnknownClassError(const std::string& source, const DataObjectDescription& object)
{
    return Where(source, object.line) + "the class '" + object.className + "' is unknown or cannot be made in this build";
}

// The type tree of every class the description writes, by class ID: its hash and its dump
// ("# <class> (<ID>) 0x<hash>" and the canonical text).
bool HashDescribedClasses(const DataDescription& description, std::map<int32_t, uint32_t>& hashes, std::string& dump,
                          std::string& error)
{
    std::map<int32_t, std::string> texts;
    for (const DataFileDescription& file : description.files)
        for (const DataObjectDescription& object : file.objects)
        {
            const int classID = StringToClassID(object.className.c_str());
            if (classID >= 0 && hashes.count(classID))
                continue;
            Object* produced = classID >= 0 ? Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
            if (!produced)
            {
                error = UnknownClassError(description.sourceName, object);
                return false;
            }
            produced->Reset();
            TypeTree tree;
            GenerateTypeTree(*produced, tree, 0);
            DeleteObjectLocked(produced);
            hashes[classID] = TypeTreeHash(tree);
            char heading[128];
            snprintf(heading, sizeof(heading), "# %s (%d) 0x%08x\n", object.className.c_str(), classID, unsigned(hashes[classID]));
            texts[classID] = heading + TypeTreeCanonicalText(tree);
        }
    for (const std::pair<const int32_t, std::string>& text : texts)
        dump += text.second;
    return true;
}

// Opens the written file with the engine's reader and checks the object count; the account gets
// the file's entries as the reader sees them (DataBuildInputs::account).
bool ReadBack(const std::string& path, const std::string& name, size_t expectedObjects, std::string& account,
              std::string& error)
{
    SerializedFile file;
    if (!file.InitializeRead(path, ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0))
    {
        error = "the engine's reader refuses the written file " + path;
        return false;
    }
    std::vector<int32_t> pathIDs;
    file.GetAllPathIDs(pathIDs);
    if (pathIDs.size() != expectedObjects)
    {
        error = "the written file " + path + " holds " + std::to_string(pathIDs.size()) + " objects instead of " +
                std::to_string(expectedObjects);
        return false;
    }
    account += "file " + name + "\n";
    for (const int32_t pathID : pathIDs)
    {
        const ObjectEntry* entry = file.FindEntry(pathID);
        account += "object " + std::to_string(pathID) + " " + std::to_string(entry->classID) + " " +
                   std::to_string(entry->byteStart) + " " + std::to_string(entry->byteSize) + "\n";
    }
    for (const ExternalReference& external : file.GetExternalRefs())
        account += "external " + external.pathName + "\n";
    return true;
}
}

bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& description,
                          std::string& error)
{
    description = DataDescription();
    description.sourceName = sourceName;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    std::set<std::string> fileNames;
    std::set<int32_t> pathIDs;
    std::set<std::string> infoKeys;
    bool inInfo = false;
    while (std::getline(lines, raw))
    {
        ++number;
        const std::string line = Trim(WithoutComment(raw));
        if (line.empty())
            continue;
        if (line == "info")
        {
            if (description.hasInfo)
            {
                error = Where(sourceName, number) + "a second info section";
                return false;
            }
            description.hasInfo = true;
            inInfo = true;
            continue;
        }
        if (line.compare(0, 5, "file ") == 0)
        {
            inInfo = false;
            DataFileDescription file;
            file.name = Trim(line.substr(5));
            file.line = number;
            if (file.name.empty() || !fileNames.insert(file.name).second)
            {
                error = Where(sourceName, number) + (file.name.empty() ? "a file section without a name"
                                                                      : "the file '" + file.name + "' is described twice");
                return false;
            }
            description.files.push_back(file);
            pathIDs.clear();
            continue;
        }
        if (inInfo)
        {
            const size_t equals = line.find('=');
            DataInfoEntry entry;
            entry.key = equals == std::string::npos ? std::string() : Trim(line.substr(0, equals));
            entry.value = equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
            entry.line = number;
            if (entry.key.empty() || entry.value.find('\0') != std::string::npos)
            {
                error = Where(sourceName, number) + "an info line needs 'key = value'";
                return false;
            }
            if (!infoKeys.insert(entry.key).second)
            {
                error = Where(sourceName, number) + "the info key '" + entry.key + "' is given twice";
                return false;
            }
            description.info.push_back(entry);
            continue;
        }
        if (description.files.empty())
        {
            error = Where(sourceName, number) + "'" + line + "' before the first file section";
            return false;
        }
        DataFileDescription& file = description.files.back();
        if (line.compare(0, 7, "object ") == 0)
        {
            std::istringstream words(line.substr(7));
            std::string id, className, rest;
            words >> id >> className;
            std::getline(words, rest);
            char* end = nullptr;
            const long long pathID = std::strtoll(id.c_str(), &end, 10);
            if (id.empty() || *end != '\0' || pathID <= 0 || pathID > 0x7FFFFFFF || className.empty() || !Trim(rest).empty())
            {
                error = Where(sourceName, number) + "an object line needs a positive path ID and a class name";
                return false;
            }
            if (!pathIDs.insert(int32_t(pathID)).second)
            {
                error = Where(sourceName, number) + "the path ID " + id + " is used twice in '" + file.name + "'";
                return false;
            }
            DataObjectDescription object;
            object.pathID = int32_t(pathID);
            object.className = className;
            object.line = number;
            file.objects.push_back(object);
            continue;
        }
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos || file.objects.empty())
        {
            error = Where(sourceName, number) +
                    (file.objects.empty() ? "an assignment before the first object" : "'" + line + "' is no assignment");
            return false;
        }
        DataFieldAssignment assignment;
        assignment.path = Trim(line.substr(0, equals));
        assignment.value = Trim(line.substr(equals + 3));
        assignment.line = number;
        file.objects.back().assignments.push_back(assignment);
    }
    return true;
}

bool BuildDataFolder(const DataDescription& description, const std::string& folder, std::string& error,
                     const DataBuildInputs& inputs)
{
    const std::string building = folder + ".building";
    DeleteFileOrDirectory(building);
    if (!CreateDirectoryRecursive(building))
    {
        error = "cannot create " + building;
        return false;
    }
    std::map<int32_t, uint32_t> classHashes;
    std::string typeTreeDump;
    std::string account;
    ShaderContent content;
    bool built = HashDescribedClasses(description, classHashes, typeTreeDump, error) && content.Plan(description, error);
    for (size_t f = 0; built && f < description.files.size(); ++f)
    {
        const DataFileDescription& file = description.files[f];
        DeleteOnExit made;
        SerializedFileWriter writer;
        content.AddExternals(writer, f);
        for (const DataObjectDescription& object : file.objects)
        {
            const int classID = StringToClassID(object.className.c_str());
            // Shaders and materials are made for the whole build (ShaderContent.h).
            Object* produced = content.FindObject(f, object.pathID);
            const bool isContent = produced || classID == ClassID::ScriptMapper;
            if (!produced)
            {
                produced = classID >= 0 ? Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
                if (!produced)
                {
                    error = UnknownClassError(description.sourceName, object);
                    built = false;
                    break;
                }
                made.objects.push_back(produced);
                produced->Reset();
            }
            if (classID == ClassID::ScriptMapper)
                content.FillNameMap(*static_cast<ScriptMapper*>(produced));
            // The build settings carry the layout of every class written; a description may still
            // name them.
            if (classID == ClassID::BuildSettings)
                static_cast<BuildSettings*>(produced)->runtimeClassHashes = classHashes;
            // Shaders, materials and the name map make the round trip even without assignments.
            std::string reason;
            if (isContent && !ApplyFieldAssignments(*produced, {}, reason))
            {
                error = Where(description.sourceName, object.line) + reason;
                built = false;
                break;
            }
            for (const DataFieldAssignment& assignment : object.assignments)
            {
                if (content.IsApplied(f, assignment.line))
                    continue;
                if (!ApplyFieldAssignments(*produced, {{assignment.path, assignment.value}}, reason))
                {
                    error = Where(description.sourceName, assignment.line) + reason;
                    built = false;
                    break;
                }
            }
            if (!built)
                break;
            writer.AddObject(object.pathID, *produced);
        }
        const std::string path = AppendPathName(building, file.name);
        if (built && !CreateDirectoryRecursive(GetPathNameParent(path)))
        {
            error = "cannot create the folder of " + path;
            built = false;
        }
        if (built && !writer.WriteToFile(path))
        {
            error = Where(description.sourceName, file.line) + "the file '" + file.name + "' could not be written";
            built = false;
        }
        if (built && !ReadBack(path, file.name, file.objects.size(), account, error))
            built = false;
        if (!built)
            break;
    }
    if (built)
        built = CopyBuildInputs(inputs, building, error);
    const std::string infoPath = AppendPathName(GetPathNameParent(folder), "Info");
    const std::string infoBuilding = infoPath + ".building";
    const std::string dumpBuilding = inputs.typeTreeDump + ".building";
    if (built && !inputs.typeTreeDump.empty() && !WriteWholeFile(dumpBuilding, typeTreeDump))
    {
        error = "cannot write " + dumpBuilding;
        built = false;
    }
    const std::string accountBuilding = inputs.account + ".building";
    if (built && !inputs.account.empty() && !WriteWholeFile(accountBuilding, account))
    {
        error = "cannot write " + accountBuilding;
        built = false;
    }
    if (built && description.hasInfo)
    {
        std::string text;
        for (const DataInfoEntry& entry : description.info)
            text += entry.key + " = " + entry.value + "\n";
        if (!WriteWholeFile(infoBuilding, text))
        {
            error = "cannot write " + infoBuilding;
            built = false;
        }
    }
    if (!built)
    {
        DeleteFileOrDirectory(building);
        DeleteFileOrDirectory(infoBuilding);
        if (!inputs.typeTreeDump.empty())
            DeleteFileOrDirectory(dumpBuilding);
        if (!inputs.account.empty())
            DeleteFileOrDirectory(accountBuilding);
        return false;
    }
    const std::string previous = folder + ".previous";
    DeleteFileOrDirectory(previous);
    if (IsDirectoryCreated(folder) && !RenameFileOrDirectory(folder, previous))
    {
        error = "cannot move the previous " + folder + " aside";
        DeleteFileOrDirectory(building);
        return false;
    }
    if (!RenameFileOrDirectory(building, folder))
    {
        error = "cannot move " + building + " into place";
        RenameFileOrDirectory(previous, folder);
        return false;
    }
    DeleteFileOrDirectory(previous);
    if (description.hasInfo && !RenameFileOrDirectory(infoBuilding, infoPath))
    {
        error = "cannot move " + infoBuilding + " into place";
        return false;
    }
    if (!inputs.typeTreeDump.empty() && !RenameFileOrDirectory(dumpBuilding, inputs.typeTreeDump))
    {
        error = "cannot move " + dumpBuilding + " into place";
        return false;
    }
    if (!inputs.account.empty() && !RenameFileOrDirectory(accountBuilding, inputs.account))
    {
        error = "cannot move " + accountBuilding + " into place";
        return false;
    }
    return true;
}
