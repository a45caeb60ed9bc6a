#pragma once

// The content builder's text descriptions and the serialized files made from them. A description
// is line-oriented ('#' starts a comment):
//
//   file mainData                      one section per output file
//   object 4 TimeManager               an object by class name with its path ID
//     Fixed Timestep = 0.01            field assignments by type-tree path (TypeTreeValues.h)
//     m_Axes[3].sensitivity = 2.5
//   object 20 GameObject               a game object; its components follow it
//     m_Name = "Probe"
//   component 21 Transform             added with AddComponentToGameObject
//     parent 31                        made a child of the Transform 31 of the same file
//   component 22 MonoBehaviour (sharedassets0.assets, 2)    a script component and its script
//   object 11000 MonoBehaviour (12001) a script object outside a game object (a skin) and its script
//   include "../GameSkin/GameSkin.description"   the objects of another description (object,
//                                      component and assignment lines only) in this file section;
//                                      their payloads are read beside that description
//     target = (21)                    references: (path ID) in this file, (file, path ID), null
//     note = file "Payloads/Note.txt"  byte payloads from files beside the description
//   object 17 Shader                   shaders, materials and the name map: ShaderContent.h
//     source = "Builtin/Internal-ErrorShader.shader"
//   object 90 SceneSettings            occlusion data from its lines: OcclusionContent.h
//   object 91 LightProbes              light-probe tables, checked together: LightProbeContent.h
//   object 92 AnimationClip            clips from curves of keys and events: AnimationContent.h
//   object 93 AnimatorController       avatars, controllers and animator clips: AnimatorContent.h
//
// Every scene file ("mainData", "level<N>") gets a SceneSettings object with the next free path ID
// unless it describes one.
// Every planned (file, path ID) gets its instance ID before anything is made, so references may
// point forward and across files. Every object is produced, reset, given its assignments through
// the round trip of ApplyFieldAssignments and written with the tools' serialized-file writer.
// Refusals name the description and the line. Tools only; main thread, object model up; script
// assets and components need the managed runtime started by the caller.

#include <cstdint>
#include <string>
#include <vector>

struct DataFieldAssignment
{
    std::string path;
    std::string value;
    int line = 0;
};

struct DataObjectDescription
{
    int32_t pathID = 0;
    std::string className;
    int line = 0;
    std::vector<DataFieldAssignment> assignments;
    // Components: the path ID of their game object in the same file (0 for other objects).
    int32_t gameObjectPathID = 0;
    // Script components: the reference text of their script asset ("(2)", "(file, 2)").
    std::string script;
    // Transforms: the parent Transform's path ID in the same file (0: a root) and its line.
    int32_t parentPathID = 0;
    int parentLine = 0;
    // Objects of an included description read their payloads beside that description (empty:
    // beside the main one).
    std::string payloadFolder;
    // The description the object's lines come from (empty: the main one), for messages.
    std::string sourceName;
};

struct DataFileDescription
{
    std::string name;
    int line = 0;
    std::vector<DataObjectDescription> objects;
};

struct DataInfoEntry
{
    std::string key;
    std::string value;
    int line = 0;
};

struct DataDescription
{
    std::string sourceName;  // payload paths are relative to its folder
    std::vector<DataFileDescription> files;
    bool hasInfo = false;  // an "info" section was given (possibly empty)
    std::vector<DataInfoEntry> info;
};

// What a build copies besides the described files: assemblies (and their debug symbols) into
// "Managed" and the managed runtime's configuration into "Managed/mono/config"; and where the dump
// of the written classes' type trees goes (none when empty): "# <class> (<ID>) 0x<hash>" and the
// canonical text of TypeTreeHash.h for each class, by class ID. The build settings' class hashes
// are those of the same trees.
struct DataBuildInputs
{
    std::vector<std::string> managedFiles;
    std::string monoConfig;
    std::string typeTreeDump;
    // Where the account of the written files goes (none when empty), as the engine's reader sees
    // them: "file <name>", then "object <path ID> <class ID> <stream position> <size>" in ascending
    // path ID and "external <path>" in file-ID order.
    std::string account;
};

// False with "<source>:<line>: <reason>" for a malformed line, a missing section, a path ID that is
// not positive or is used twice in one file, a file named twice, a second "info" section, an
// "info" key given twice, a component outside a game object or a parent line outside a component.
bool ParseDataDescription(const std::string& text, const std::string& sourceName, DataDescription& description,
                          std::string& error);

// The "<path> = <value>" lines of a text, trimmed, with their line numbers; other lines are skipped.
// For code that applies content lines to one asset without a whole description (tests, benchmarks).
std::vector<DataFieldAssignment> ParseAssignmentLines(const std::string& text);

// Writes every file of the description into the folder, copies the inputs' files and, with an
// "info" section, writes "Info" beside the folder. Everything is built in a sibling temporary
// folder first and moved into place only when all files were written and read back, so a refused
// description leaves the previous folder whole. Unknown classes, refused assignments, dangling
// references, refused components, scripts whose class is not in the assemblies, refused shader
// content (ShaderContent::Plan) and unreadable inputs stop the build (the description's line where there is one). Script assets resolve their
// classes through the mainData's MonoManager, whose assemblies are loaded from the copied
// "Managed" folder.
bool BuildDataFolder(const DataDescription& description, const std::string& folder, std::string& error,
                     const DataBuildInputs& inputs = DataBuildInputs());
