#include "Tools/DataBuilder/DataDescription.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Materials/ScriptMapper.h"
#if VOREL_DATA_BUILDER_ANIMATION
#include "Tools/DataBuilder/AnimationContent.h"
#include "Tools/DataBuilder/AnimatorContent.h"
#endif
#include "Tools/DataBuilder/AudioContent.h"
#include "Tools/DataBuilder/FontContent.h"
#include "Tools/DataBuilder/DataBuilderScripts.h"
#include "Tools/DataBuilder/LightProbeContent.h"
#include "Tools/DataBuilder/MeshContent.h"
#include "Tools/DataBuilder/NavMeshContent.h"
#include "Tools/DataBuilder/OcclusionContent.h"
#if VOREL_DATA_BUILDER_TERRAIN
#include "Tools/DataBuilder/TerrainContent.h"
#endif
#if VOREL_DATA_BUILDER_PROCEDURAL
#include "Tools/DataBuilder/ProceduralContent.h"
#endif
#include "Tools/DataBuilder/ShaderContent.h"
#include "Tools/DataBuilder/TextureContent.h"
#include "Tools/DataBuilder/TypeTreeHash.h"
#include "Tools/DataBuilder/TypeTreeValues.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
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
bool ReadBack(const std::string& path, const std::string& name, const std::map<int32_t, size_t>& storedSizes,
              std::string& account, std::string& error)
{
    SerializedFile file;
    if (!file.InitializeRead(path, ResourceImageGroup(), kSerializedFileDiskBlockSize, 2, 0, 0))
    {
        error = "the engine's reader refuses the written file " + path;
        return false;
    }
    std::vector<int32_t> pathIDs;
    file.GetAllPathIDs(pathIDs);
    if (pathIDs.size() != storedSizes.size())
    {
        error = "the written file " + path + " holds " + std::to_string(pathIDs.size()) + " objects instead of " +
                std::to_string(storedSizes.size());
        return false;
    }
    account += "file " + name + "\n";
    for (const int32_t pathID : pathIDs)
    {
        const ObjectEntry* entry = file.FindEntry(pathID);
        // The stored size is the size of the form the round trip proved the class reads whole.
        const auto stored = storedSizes.find(pathID);
        if (stored == storedSizes.end() || entry->byteSize != stored->second)
        {
            error = "the object " + std::to_string(pathID) + " of " + path + " is stored with " +
                    std::to_string(entry->byteSize) + " bytes instead of " +
                    (stored == storedSizes.end() ? std::string("none") : std::to_string(stored->second));
            return false;
        }
        account += "object " + std::to_string(pathID) + " " + std::to_string(entry->classID) + " " +
                   std::to_string(entry->byteStart) + " " + std::to_string(entry->byteSize) + "\n";
    }
    for (const ExternalReference& external : file.GetExternalRefs())
        account += "external " + external.pathName + "\n";
    return true;
}
// Every object of a description, made before any is written, so that references may point forward
// and into other files. Keyed by (file name, path ID). Shaders and materials are the planned
// content's objects, which it keeps and deletes; the name map lists the content's shaders.
class DescribedObjects
{
public:
    struct Entry
    {
        const DataFileDescription* file = nullptr;
        size_t fileIndex = 0;
        const DataObjectDescription* description = nullptr;
        Object* object = nullptr;
        int instanceID = 0;
        size_t storedSize = 0;
        bool owned = true;  // false for the content's shaders and materials
    };

    DescribedObjects(const DataDescription& description, const std::string& building, const ShaderContent& content)
        : m_Description(description), m_Building(building), m_Content(content)
    {
    }
    ~DescribedObjects() { DestroyAll(); }

    // Makes, sets up and checks every object; false with the error at its line.
    bool Build(const std::map<int32_t, uint32_t>& classHashes, std::string& error);
    // The stored layouts of the script classes of the script components, by full class name:
    // "# MonoBehaviour (114) <class>" and the canonical text (TypeTreeHash.h).
    std::string ScriptLayouts();
    // The file's objects and every other file's objects as externals; then written and read back.
    bool WriteFile(const DataFileDescription& file, const std::string& path, std::string& account, std::string& error);

private:
    typedef std::pair<std::string, int32_t> Key;

    std::string Where(int line) const { return ::Where(m_Description.sourceName, line); }
    // A line of an object, in the description (main or included) the object comes from.
    std::string Where(const DataObjectDescription& object, int line) const
    {
        return ::Where(object.sourceName.empty() ? m_Description.sourceName : object.sourceName, line);
    }
    bool MakePlainObjects(const std::map<int32_t, uint32_t>& classHashes, std::string& error);
    bool Assign(Entry& entry, const std::vector<std::pair<std::string, std::string>>& extra, std::string& error);
    bool StartScripts(std::string& error);
    bool AddComponents(std::string& error);
    bool MakeScriptObjects(std::string& error);
    bool ParentTransforms(std::string& error);
    bool ResolveReference(const std::string& currentFile, const std::string& file, int32_t pathID,
                          const std::string& referenceType, int32_t& instanceID, std::string& error);
    bool ReadPayload(const std::string& path, const std::string& folder, std::string& bytes, std::string& error) const;
    void DestroyAll();

    const DataDescription& m_Description;
    std::string m_Building;
    const ShaderContent& m_Content;
    std::map<Key, Entry> m_Entries;
    std::vector<Key> m_Order;  // description order
};

bool DescribedObjects::ReadPayload(const std::string& path, const std::string& folder, std::string& bytes,
                                   std::string& error) const
{
    // Payloads come from the repository beside the description: no absolute paths, no way up.
    if (path.empty() || path[0] == '/' || HasParentPathComponent(path))
    {
        error = "the payload path '" + path + "' must stay inside the description's folder";
        return false;
    }
    const std::string full = AppendPathName(folder.empty() ? GetPathNameParent(m_Description.sourceName) : folder, path);
    if (!ReadWholeFile(full, bytes))
    {
        error = "the payload '" + full + "' cannot be read";
        return false;
    }
    // A procedural package description becomes the package's bytes.
    const std::string packageSuffix = ".prockit";
    if (path.size() > packageSuffix.size() && path.compare(path.size() - packageSuffix.size(), packageSuffix.size(), packageSuffix) == 0)
    {
        std::vector<uint8_t> package;
        std::string reason;
        if (!ProcKitCompileDescriptionToBytes(bytes, package, reason))
        {
            error = "the package description '" + path + "', " + reason;
            return false;
        }
        bytes.assign(package.begin(), package.end());
    }
    return true;
}

bool DescribedObjects::ResolveReference(const std::string& currentFile, const std::string& file, int32_t pathID,
                                        const std::string& referenceType, int32_t& instanceID, std::string& error)
{
    const std::string fileName = file.empty() ? currentFile : file;
    const auto found = m_Entries.find(Key(fileName, pathID));
    const std::string named = "(" + fileName + ", " + std::to_string(pathID) + ")";
    if (found == m_Entries.end())
    {
        error = "the reference " + named + " names no described object";
        return false;
    }
    Object* target = found->second.object;
    if (!target)
    {
        error = "the reference " + named + " names an object that is made after this one";
        return false;
    }
    // "PPtr<Transform>" of an engine field, "PPtr<$Transform>" or "PPtr<$ScriptClass>" of a script.
    std::string wanted = referenceType.substr(5, referenceType.size() - 6);
    if (!wanted.empty() && wanted[0] == '$')
        wanted.erase(0, 1);
    const int wantedClass = StringToClassID(wanted.c_str());
    bool matches = wantedClass >= 0 && IsDerivedFrom(target->GetClassID(), wantedClass);
    if (wantedClass < 0 && target->GetClassID() == ClassID::MonoBehaviour)
        matches = GetDataBuilderBehaviourClassName(*target) == wanted;
    if (!matches)
    {
        error = "the reference " + named + " is a " + target->GetClassName() + ", not a " + wanted;
        return false;
    }
    instanceID = target->GetInstanceID();
    return true;
}

bool DescribedObjects::Assign(Entry& entry, const std::vector<std::pair<std::string, std::string>>& extra,
                              std::string& error)
{
    TypeTreeValueSources sources;
    const std::string currentFile = entry.file->name;
    sources.resolveReference = [this, currentFile](const std::string& file, int32_t pathID, const std::string& type,
                                                   int32_t& instanceID, std::string& reason) {
        return ResolveReference(currentFile, file, pathID, type, instanceID, reason);
    };
    const std::string folder = entry.description->payloadFolder;
    sources.readPayload = [this, folder](const std::string& path, std::string& bytes, std::string& reason) {
        return ReadPayload(path, folder, bytes, reason);
    };
    sources.readVorbisPayload = [this, folder](const std::string& path, std::string& bytes, std::string& reason) {
        std::string wav;
        if (!ReadPayload(path, folder, wav, reason))
            return false;
        if (EncodeWavAsVorbis(wav, bytes, reason))
            return true;
        reason = "the sound '" + path + "': " + reason;
        return false;
    };
    std::string reason;
    if (!extra.empty() && !ApplyFieldAssignments(*entry.object, extra, reason, &sources))
    {
        error = Where(*entry.description, entry.description->line) + reason;
        return false;
    }
    // Mesh geometry goes through the mesh's setters before the stored settings (MeshContent.h).
    if (entry.description->className == "Mesh")
    {
        int line = entry.description->line;
        if (!ApplyMeshContent(*entry.object, entry.description->assignments, sources.readPayload, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
#if VOREL_DATA_BUILDER_TERRAIN
    // Terrain heights go through the heightmap's own edits before the stored settings
    // (TerrainContent.h).
    if (entry.description->className == "TerrainData")
    {
        int line = entry.description->line;
        if (!ApplyTerrainContent(*entry.object, entry.description->assignments, sources.readPayload, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
#endif
#if VOREL_DATA_BUILDER_ANIMATION
    // Clip curves and events go through the clip's own setters before the stored settings
    // (AnimationContent.h).
    if (entry.description->className == "AnimationClip")
    {
        int line = entry.description->line;
        if (!ApplyAnimationContent(*entry.object, entry.description->assignments, sources.resolveReference, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
    // Avatars from their hierarchy, controllers from their layers and states, animator clips from
    // the curves just set (AnimatorContent.h).
    const std::string& className = entry.description->className;
    if (className == "Avatar" || className == "AnimatorController" || className == "AnimatorOverrideController" ||
        className == "AnimationClip")
    {
        int line = entry.description->line;
        if (!ApplyAnimatorContent(*entry.object, entry.description->assignments, sources.resolveReference, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
#endif
    // Nav-mesh tiles are written from their polygons before the stored settings (NavMeshContent.h).
    if (entry.description->className == "NavMesh")
    {
        int line = entry.description->line;
        if (!ApplyNavMeshContent(*entry.object, entry.description->assignments, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
    // Occlusion data is built from its lines before the references that name its users.
    if (entry.description->className == "SceneSettings")
    {
        int line = entry.description->line;
        if (!ApplyOcclusionContent(*entry.object, entry.description->assignments, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
    for (const DataFieldAssignment& assignment : entry.description->assignments)
    {
        if (IsMeshContentAssignment(entry.description->className, assignment.path) ||
            IsNavMeshContentAssignment(entry.description->className, assignment.path) ||
            IsOcclusionContentAssignment(entry.description->className, assignment.path) ||
            IsLightProbeContentAssignment(entry.description->className, assignment.path))
            continue;
#if VOREL_DATA_BUILDER_TERRAIN
        if (IsTerrainContentAssignment(entry.description->className, assignment.path))
            continue;
#endif
#if VOREL_DATA_BUILDER_ANIMATION
        if (IsAnimationContentAssignment(entry.description->className, assignment.path) ||
            IsAnimatorContentAssignment(entry.description->className, assignment.path))
            continue;
#endif
        // Shader sources, material shaders and saved properties were set by the content's plan.
        if (m_Content.IsApplied(assignment))
            continue;
        // Font files come from the default font package's folder (FontContent.h).
        if (IsFontFileAssignment(entry.description->className, assignment.path))
        {
            if (!ApplyFontFile(*entry.object, assignment.value, reason))
            {
                error = Where(*entry.description, assignment.line) + reason;
                return false;
            }
            continue;
        }
#if VOREL_DATA_BUILDER_PROCEDURAL
        // Packages, prototypes and baked outputs of procedural materials (ProceduralContent.h).
        if (IsProceduralContentAssignment(entry.description->className, assignment.path))
        {
            if (!ApplyProceduralContent(*entry.object, assignment.path, assignment.value, reason))
            {
                error = Where(*entry.description, assignment.line) + assignment.path + ": " + reason;
                return false;
            }
            continue;
        }
#endif
        // Cubemap faces and volume slices come from PNG files (TextureContent.h).
        if (IsTextureImageAssignment(entry.description->className, assignment.path))
        {
            if (!ApplyTextureImages(*entry.object, assignment.path, assignment.value, sources.readPayload, reason))
            {
                error = Where(*entry.description, assignment.line) + assignment.path + ": " + reason;
                return false;
            }
            continue;
        }
        if (!ApplyFieldAssignments(*entry.object, {{assignment.path, assignment.value}}, reason, &sources))
        {
            error = Where(*entry.description, assignment.line) + reason;
            return false;
        }
    }
#if VOREL_DATA_BUILDER_TERRAIN
    // Detail counts go in once the prototypes they name were assigned (TerrainContent.h).
    if (entry.description->className == "TerrainData")
    {
        int line = entry.description->line;
        if (!ApplyTerrainDetailLayers(*entry.object, entry.description->assignments, sources.readPayload, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
    // Tree instances too, once their prototypes were assigned (TerrainContent.h).
    if (entry.description->className == "TerrainData")
    {
        int line = entry.description->line;
        if (!ApplyTerrainTrees(*entry.object, entry.description->assignments, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
#endif
    // Light-probe tables go in together after the other fields and are checked against each other
    // (LightProbeContent.h).
    if (entry.description->className == "LightProbes")
    {
        int line = entry.description->line;
        if (!ApplyLightProbeContent(*entry.object, entry.description->assignments, sources, line, reason))
        {
            error = Where(*entry.description, line) + reason;
            return false;
        }
    }
    // Texture references of planned materials, now that the textures exist.
    if (!m_Content.ApplyTextureReferences(
            entry.fileIndex, entry.description->pathID,
            [this, currentFile](const std::string& file, int32_t pathID, int32_t& instanceID, std::string& reason) {
                return ResolveReference(currentFile, file, pathID, "PPtr<Texture>", instanceID, reason);
            },
            error))
        return false;
    // Once more without assignments: every object proves its stored form, and that form's size
    // is what the read-back expects. A class whose reset state is not the state its read leaves
    // (the tag manager registers its built-in layers when read) settles after one read; a second
    // refusal is a class that does not read what it writes.
    if (!ApplyFieldAssignments(*entry.object, {}, reason, &sources, &entry.storedSize) &&
        !ApplyFieldAssignments(*entry.object, {}, reason, &sources, &entry.storedSize))
    {
        error = Where(*entry.description, entry.description->line) + reason;
        return false;
    }
    return true;
}

bool DescribedObjects::MakePlainObjects(const std::map<int32_t, uint32_t>& classHashes, std::string& error)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    for (size_t f = 0; f < m_Description.files.size(); ++f)
    {
        const DataFileDescription& file = m_Description.files[f];
        for (const DataObjectDescription& object : file.objects)
        {
            const Key key(file.name, object.pathID);
            Entry& entry = m_Entries[key];
            entry.file = &file;
            entry.fileIndex = f;
            entry.description = &object;
            m_Order.push_back(key);
            if (object.gameObjectPathID != 0)
                continue;
            if (Object* planned = m_Content.FindObject(f, object.pathID))
            {
                entry.object = planned;
                entry.instanceID = planned->GetInstanceID();
                entry.owned = false;
                continue;
            }
            const int classID = StringToClassID(object.className.c_str());
            // Every planned (file, path ID) has the instance ID the persistent manager gives it
            // for the path other files store.
            const int instanceID =
                persistent ? persistent->InstanceIDFromPathAndLocalID(ShaderContent::StoredFilePath(file.name), object.pathID)
                           : 0;
            // Script assets and script objects are made once the assemblies are loaded, as in the
            // player.
            if (classID == ClassID::MonoScript || (classID == ClassID::MonoBehaviour && !object.script.empty()))
            {
                entry.instanceID = instanceID;
                continue;
            }
            Object* produced = classID >= 0 && !IsDerivedFrom(classID, ClassID::Component)
                                   ? Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault)
                                   : nullptr;
            if (!produced)
            {
                error = IsDerivedFrom(classID, ClassID::Component)
                            ? Where(object, object.line) + "the component class '" + object.className +
                                  "' goes on a game object (a component line)"
                            : UnknownClassError(m_Description.sourceName, object);
                return false;
            }
            entry.object = produced;
            entry.instanceID = produced->GetInstanceID();
            produced->Reset();
            // The build settings carry the layout of every class written; a description may still
            // name them.
            if (classID == ClassID::BuildSettings)
                static_cast<BuildSettings*>(produced)->runtimeClassHashes = classHashes;
            if (classID == ClassID::ScriptMapper)
                m_Content.FillNameMap(*static_cast<ScriptMapper*>(produced));
            // Game objects stay inactive while their components are added, so nothing awakes
            // in the builder; their stored flag is set with their assignments.
            std::string reason;
            if (classID == ClassID::GameObject && !ApplyFieldAssignments(*produced, {{"m_IsActive", "false"}}, reason))
            {
                error = Where(object, object.line) + reason;
                return false;
            }
            // The name early, for the messages of the component rules.
            for (const DataFieldAssignment& assignment : object.assignments)
                if (classID == ClassID::GameObject && assignment.path == "m_Name" &&
                    !ApplyFieldAssignments(*produced, {{assignment.path, assignment.value}}, reason))
                {
                    error = Where(object, assignment.line) + reason;
                    return false;
                }
        }
    }
    return true;
}

bool DescribedObjects::StartScripts(std::string& error)
{
    std::vector<Entry*> scripts;
    const Entry* firstScripted = nullptr;
    Entry* manager = nullptr;
    for (const Key& key : m_Order)
    {
        Entry& entry = m_Entries[key];
        const std::string& className = entry.description->className;
        if (className == "MonoScript")
            scripts.push_back(&entry);
        if ((className == "MonoScript" || className == "MonoBehaviour") && !firstScripted)
            firstScripted = &entry;
        if (className == "MonoManager" && entry.file->name == "mainData")
            manager = &entry;
    }
    if (!firstScripted)
        return true;
    if (!IsDataBuilderScriptingAvailable())
    {
        error = Where(*firstScripted->description, firstScripted->description->line) + "script assets and components need the managed runtime (--managed)";
        return false;
    }
    if (!manager)
    {
        error = Where(*firstScripted->description, firstScripted->description->line) + "script assets and components need the MonoManager of mainData";
        return false;
    }
    // The assemblies the player will load: the manager's list, from the copied "Managed" folder.
    // Its other fields (the script list) are set with the rest.
    for (const DataFieldAssignment& assignment : manager->description->assignments)
    {
        std::string reason;
        if (assignment.path == "m_AssemblyNames" &&
            !ApplyFieldAssignments(*manager->object, {{assignment.path, assignment.value}}, reason))
        {
            error = Where(*manager->description, assignment.line) + reason;
            return false;
        }
    }
    if (!LoadDataBuilderAssemblies(*manager->object, m_Building))
    {
        error = Where(*manager->description, manager->description->line) + "the assemblies of m_AssemblyNames cannot be loaded from Managed";
        return false;
    }
    for (Entry* entry : scripts)
    {
        entry->object = Object::Produce(ClassID::MonoScript, entry->instanceID, kMemBaseObject, kCreateObjectDefault);
        if (!entry->object)
        {
            error = UnknownClassError(m_Description.sourceName, *entry->description);
            return false;
        }
        entry->instanceID = entry->object->GetInstanceID();
        entry->object->Reset();
        if (!Assign(*entry, {}, error))
            return false;
        std::string fullName, assembly;
        if (!ResolveDataBuilderScript(*entry->object, fullName, assembly))
        {
            error = Where(*entry->description, entry->description->line) + "the script class '" + fullName + "' is not in the assembly '" +
                    assembly + "'";
            return false;
        }
    }
    return true;
}

bool DescribedObjects::AddComponents(std::string& error)
{
    for (const Key& key : m_Order)
    {
        Entry& entry = m_Entries[key];
        const DataObjectDescription& object = *entry.description;
        if (object.gameObjectPathID == 0)
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(m_Entries[Key(key.first, object.gameObjectPathID)].object);
        const int classID = StringToClassID(object.className.c_str());
        if (classID < 0 || !IsDerivedFrom(classID, ClassID::Component) || !FindClassRecord(classID) ||
            !FindClassRecord(classID)->factory)
        {
            error = Where(object, object.line) + "the class '" + object.className + "' is no component that can be made in this build";
            return false;
        }
        Object* script = nullptr;
        ScriptingClassPtr scriptClass = nullptr;
        if (!object.script.empty())
        {
            std::string file;
            int32_t pathID = 0;
            int32_t scriptID = 0;
            ParseObjectReference(object.script, file, pathID);
            if (!ResolveReference(key.first, file, pathID, "PPtr<MonoScript>", scriptID, error))
            {
                error = Where(object, object.line) + error;
                return false;
            }
            script = InstanceIDToObjectNoLock(scriptID);
            scriptClass = GetDataBuilderScriptClass(*script);
        }
        const int before = gameObject.GetComponentCount();
        std::string reason;
        Component* component = AddComponentToGameObject(gameObject, classID, scriptClass, reason);
        if (!component)
        {
            error = Where(object, object.line) + reason;
            return false;
        }
        entry.object = component;
        entry.instanceID = component->GetInstanceID();
        if (gameObject.GetComponentCount() != before + 1)
        {
            error = Where(object, object.line) + "the " + object.className +
                    " needs components that are not described before it on its game object";
            return false;
        }
        if (script && !SetDataBuilderBehaviourScript(*component, script->GetInstanceID()))
        {
            error = Where(object, object.line) + "the script component of " + object.script + " has no managed instance";
            return false;
        }
    }
    return true;
}

// Script objects outside game objects: a MonoBehaviour with its script's managed instance, at the
// instance ID planned for it.
bool DescribedObjects::MakeScriptObjects(std::string& error)
{
    for (const Key& key : m_Order)
    {
        Entry& entry = m_Entries[key];
        const DataObjectDescription& object = *entry.description;
        if (object.gameObjectPathID != 0 || object.className != "MonoBehaviour" || object.script.empty())
            continue;
        std::string file;
        int32_t pathID = 0;
        int32_t scriptID = 0;
        ParseObjectReference(object.script, file, pathID);
        if (!ResolveReference(key.first, file, pathID, "PPtr<MonoScript>", scriptID, error))
        {
            error = Where(object, object.line) + error;
            return false;
        }
        Object* made = Object::Produce(ClassID::MonoBehaviour, entry.instanceID, kMemBaseObject, kCreateObjectDefault);
        if (!made)
        {
            error = UnknownClassError(m_Description.sourceName, object);
            return false;
        }
        entry.object = made;
        entry.instanceID = made->GetInstanceID();
        made->Reset();
        if (!SetDataBuilderBehaviourScript(*made, scriptID))
        {
            error = Where(object, object.line) + "the script object of " + object.script + " has no managed instance";
            return false;
        }
    }
    return true;
}

bool DescribedObjects::ParentTransforms(std::string& error)
{
    for (const Key& key : m_Order)
    {
        Entry& entry = m_Entries[key];
        const DataObjectDescription& object = *entry.description;
        if (object.parentLine == 0)
            continue;
        const auto parent = m_Entries.find(Key(key.first, object.parentPathID));
        Transform* child = dynamic_cast<Transform*>(entry.object);
        Transform* parentTransform = parent == m_Entries.end() ? nullptr : dynamic_cast<Transform*>(parent->second.object);
        if (!child || !parentTransform)
        {
            error = Where(object, object.parentLine) + "a parent line joins a Transform to another Transform of its file";
            return false;
        }
        if (!child->SetParent(parentTransform, Transform::kWorldPositionStays))
        {
            error = Where(object, object.parentLine) + "the Transform cannot be made a child of " + std::to_string(object.parentPathID);
            return false;
        }
    }
    return true;
}

bool DescribedObjects::Build(const std::map<int32_t, uint32_t>& classHashes, std::string& error)
{
    if (!MakePlainObjects(classHashes, error) || !StartScripts(error) || !AddComponents(error) ||
        !MakeScriptObjects(error) || !ParentTransforms(error))
        return false;
    // The rest of the fields; game objects last, active unless described otherwise, and avatars
    // with them, once every Transform they are built from holds its described values.
    for (int pass = 0; pass < 2; ++pass)
        for (const Key& key : m_Order)
        {
            Entry& entry = m_Entries[key];
            const std::string& className = entry.description->className;
            const bool isGameObject = className == "GameObject";
            const bool late = isGameObject || className == "Avatar";
            if (late != (pass == 1) || (className == "MonoScript" && entry.storedSize))
                continue;
            if (!Assign(entry, isGameObject ? std::vector<std::pair<std::string, std::string>>{{"m_IsActive", "true"}}
                                            : std::vector<std::pair<std::string, std::string>>(),
                        error))
                return false;
        }
    return true;
}

std::string DescribedObjects::ScriptLayouts()
{
    std::map<std::string, std::string> layouts;
    for (const Key& key : m_Order)
    {
        Entry& entry = m_Entries[key];
        if (!entry.object || entry.object->GetClassID() != ClassID::MonoBehaviour)
            continue;
        const std::string name = GetDataBuilderBehaviourFullClassName(*entry.object);
        if (layouts.count(name))
            continue;
        TypeTree tree;
        GenerateTypeTree(*entry.object, tree, 0);
        layouts[name] = "# MonoBehaviour (114) " + name + "\n" + TypeTreeCanonicalText(tree);
    }
    std::string text;
    for (const std::pair<const std::string, std::string>& layout : layouts)
        text += layout.second;
    return text;
}

bool DescribedObjects::WriteFile(const DataFileDescription& file, const std::string& path, std::string& account,
                                 std::string& error)
{
    SerializedFileWriter writer;
    std::map<int32_t, size_t> storedSizes;
    for (const auto& item : m_Entries)
    {
        const Entry& entry = item.second;
        if (item.first.first == file.name)
        {
            writer.AddObject(item.first.second, *entry.object);
            storedSizes[item.first.second] = entry.storedSize;
        }
        else
            writer.AddExternalObject(entry.object->GetInstanceID(), ShaderContent::StoredFilePath(item.first.first),
                                     item.first.second);
    }
    if (!CreateDirectoryRecursive(GetPathNameParent(path)))
    {
        error = "cannot create the folder of " + path;
        return false;
    }
    if (!writer.WriteToFile(path))
    {
        error = Where(file.line) + "the file '" + file.name + "' could not be written";
        return false;
    }
    if (writer.GetUnresolvedReferenceCount() != 0)
    {
        error = Where(file.line) + "the file '" + file.name + "' refers to " +
                std::to_string(writer.GetUnresolvedReferenceCount()) + " objects that no file of the description holds";
        return false;
    }
    return ReadBack(path, file.name, storedSizes, account, error);
}

void DescribedObjects::DestroyAll()
{
    // Game objects take their components with them; script components before their scripts, the
    // scripting manager last.
    for (const Key& key : m_Order)
    {
        Entry& entry = m_Entries[key];
        // A child game object went with its parent.
        if (entry.object && entry.description->className == "GameObject" &&
            InstanceIDToObjectNoLock(entry.instanceID) == entry.object)
        {
            DestroyObjectImmediate(entry.object, true);
            entry.object = nullptr;
        }
    }
    for (int pass = 0; pass < 3; ++pass)
        for (const Key& key : m_Order)
        {
            Entry& entry = m_Entries[key];
            if (!entry.object || !entry.owned || entry.description->className == "GameObject")
                continue;
            const std::string& className = entry.description->className;
            const int wantedPass = className == "MonoManager" ? 2 : className == "MonoScript" ? 1 : 0;
            if (pass != wantedPass)
                continue;
            // A component went with its game object.
            if (InstanceIDToObjectNoLock(entry.instanceID) == entry.object)
                DeleteObjectLocked(entry.object);
        }
    m_Entries.clear();
}
}

namespace
{
// An included description is parsed inside a section of the including file's name.
bool ParseDescription(const std::string& text, const std::string& sourceName, DataDescription& description,
                      std::string& error, const std::string* section)
{
    description = DataDescription();
    description.sourceName = sourceName;
    if (section)
    {
        DataFileDescription file;
        file.name = *section;
        description.files.push_back(file);
    }
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    std::set<std::string> fileNames;
    std::set<int32_t> pathIDs;
    std::set<std::string> infoKeys;
    bool inInfo = false;
    bool afterInclude = false;  // assignment lines then belong to no object
    int32_t gameObjectPathID = 0;  // the game object the next component lines belong to
    while (std::getline(lines, raw))
    {
        ++number;
        const std::string line = Trim(WithoutComment(raw));
        if (line.empty())
            continue;
        if (section && (line == "info" || line.compare(0, 5, "file ") == 0))
        {
            error = Where(sourceName, number) + "an included description holds objects only";
            return false;
        }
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
            gameObjectPathID = 0;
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
        const bool isComponent = line.compare(0, 10, "component ") == 0;
        if (line.compare(0, 7, "object ") == 0 || isComponent)
        {
            std::istringstream words(line.substr(isComponent ? 10 : 7));
            std::string id, className, rest;
            words >> id >> className;
            std::getline(words, rest);
            rest = Trim(rest);
            char* end = nullptr;
            const long long pathID = std::strtoll(id.c_str(), &end, 10);
            std::string scriptFile;
            int32_t scriptPathID = 0;
            // Script components and script objects (a MonoBehaviour outside a game object, such as a
            // skin) name their script.
            const bool takesScript = isComponent || className == "MonoBehaviour";
            const bool restAllowed = rest.empty() || (takesScript && ParseObjectReference(rest, scriptFile, scriptPathID));
            if (id.empty() || *end != '\0' || pathID <= 0 || pathID > 0x7FFFFFFF || className.empty() || !restAllowed)
            {
                error = Where(sourceName, number) + (isComponent ? "a component line needs a positive path ID, a class name "
                                                                   "and for a script component its script reference"
                                                                 : "an object line needs a positive path ID and a class name "
                                                                   "(and for a script object its script reference)");
                return false;
            }
            if (!pathIDs.insert(int32_t(pathID)).second)
            {
                error = Where(sourceName, number) + "the path ID " + id + " is used twice in '" + file.name + "'";
                return false;
            }
            afterInclude = false;
            DataObjectDescription object;
            object.pathID = int32_t(pathID);
            object.className = className;
            object.line = number;
            object.script = rest;
            if (isComponent)
            {
                if (gameObjectPathID == 0)
                {
                    error = Where(sourceName, number) + "a component outside a game object";
                    return false;
                }
                if ((className == "MonoBehaviour") == rest.empty())
                {
                    error = Where(sourceName, number) + (rest.empty() ? "a script component needs its script reference"
                                                                      : "only a script component takes a script reference");
                    return false;
                }
                object.gameObjectPathID = gameObjectPathID;
            }
            else
                gameObjectPathID = className == "GameObject" ? object.pathID : 0;
            file.objects.push_back(object);
            continue;
        }
        if (line.compare(0, 8, "include ") == 0)
        {
            // Parsed as a section of the current file of its own, then merged into it.
            std::string path, file, text;
            const std::string quoted = Trim(line.substr(8));
            if (description.files.empty() || inInfo || quoted.size() < 3 || quoted.front() != '"' || quoted.back() != '"')
            {
                error = Where(sourceName, number) + "an include line names a quoted description path inside a file section";
                return false;
            }
            path = AppendPathName(GetPathNameParent(sourceName), quoted.substr(1, quoted.size() - 2));
            DataDescription included;
            if (!ReadWholeFile(path, text))
            {
                error = Where(sourceName, number) + "the description '" + path + "' cannot be read";
                return false;
            }
            if (!ParseDescription(text, path, included, error, &description.files.back().name))
                return false;
            for (DataObjectDescription& object : included.files[0].objects)
            {
                if (!pathIDs.insert(object.pathID).second)
                {
                    error = Where(sourceName, number) + "the included path ID " + std::to_string(object.pathID) +
                            " is used twice in '" + description.files.back().name + "'";
                    return false;
                }
                if (object.payloadFolder.empty())
                    object.payloadFolder = GetPathNameParent(path);
                if (object.sourceName.empty())
                    object.sourceName = path;
                description.files.back().objects.push_back(object);
            }
            gameObjectPathID = 0;
            afterInclude = true;
            continue;
        }
        if (line.compare(0, 7, "parent ") == 0)
        {
            const std::string id = Trim(line.substr(7));
            char* end = nullptr;
            const long long parent = std::strtoll(id.c_str(), &end, 10);
            if (afterInclude || file.objects.empty() || file.objects.back().gameObjectPathID == 0 || file.objects.back().parentLine != 0 ||
                id.empty() || *end != '\0' || parent <= 0 || parent > 0x7FFFFFFF)
            {
                error = Where(sourceName, number) + "a parent line needs a positive path ID, once, in a component";
                return false;
            }
            file.objects.back().parentPathID = int32_t(parent);
            file.objects.back().parentLine = number;
            continue;
        }
        const size_t equals = line.find(" = ");
        if (afterInclude)
        {
            error = Where(sourceName, number) + "an assignment after an include line belongs to no object";
            return false;
        }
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
} // namespace

std::vector<DataFieldAssignment> ParseAssignmentLines(const std::string& text)
{
    std::vector<DataFieldAssignment> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos)
            continue;
        DataFieldAssignment assignment;
        assignment.path = Trim(line.substr(0, equals));
        assignment.value = Trim(line.substr(equals + 3));
        assignment.line = number;
        lines.push_back(assignment);
    }
    return lines;
}

bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& description,
                          std::string& error)
{
    return ParseDescription(text, sourceName, description, error, nullptr);
}

namespace
{
// Every scene file carries the scene's settings (manager slot 17): one is added, with the next free
// path ID, to a scene file that describes none (in builds that have the class).
DataDescription WithSceneSettings(const DataDescription& described)
{
    DataDescription description = described;
    const ClassRecord* record = FindClassRecord(ClassID::SceneSettings);
    if (!record || !record->factory)
        return description;
    for (DataFileDescription& file : description.files)
    {
        if (!IsSceneFileName(file.name))
            continue;
        int32_t last = 0;
        bool hasSettings = false;
        for (const DataObjectDescription& object : file.objects)
        {
            last = std::max(last, object.pathID);
            hasSettings |= object.className == "SceneSettings";
        }
        if (hasSettings)
            continue;
        DataObjectDescription settings;
        settings.pathID = last + 1;
        settings.className = "SceneSettings";
        settings.line = file.line;
        file.objects.push_back(settings);
    }
    return description;
}
} // namespace

bool BuildDataFolder(const DataDescription& described, const std::string& folder, std::string& error,
                     const DataBuildInputs& inputs)
{
    const DataDescription description = WithSceneSettings(described);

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
    // Shaders and materials are planned first: they live for the whole build (ShaderContent.h).
    ShaderContent content;
    bool built = HashDescribedClasses(description, classHashes, typeTreeDump, error) && content.Plan(description, error);
    // The assemblies go first: script assets resolve their classes from the copied folder.
    if (built)
        built = CopyBuildInputs(inputs, building, error);
    // The default font's licence travels with it.
    if (built && DescriptionUsesFontFiles(description))
        built = WriteFontLicense(building, error);
    {
        DescribedObjects objects(description, building, content);
        built = built && objects.Build(classHashes, error);
        if (built)
            typeTreeDump += objects.ScriptLayouts();
        for (size_t f = 0; built && f < description.files.size(); ++f)
            built = objects.WriteFile(description.files[f], AppendPathName(building, description.files[f].name), account,
                                      error);
    }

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
