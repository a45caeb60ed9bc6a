#pragma once

// The shaders and materials of a build and the shader name map that finds them by name.
//
//   object 17 Shader
//     source = "Builtin/Internal-ErrorShader.shader"      the text, relative to the description
//   object 10754 Material
//     m_Shader = "Sprites/Default"                         a shader of the build, by its name
//     m_SavedProperties.m_Colors._Color = (1, 1, 1, 1)     saved values of declared properties
//     m_SavedProperties.m_Floats._Cutoff = 0.5
//     m_SavedProperties.m_TexEnvs._MainTex.m_Scale = (2, 2)
//     m_SavedProperties.m_TexEnvs._MainTex.m_Texture = (10103)   a described texture
//
// Every shader text is parsed with the engine's Tintscript parser while planning; a text that does
// not parse stops the build with the parser's message and line. A shader stores its text unchanged,
// lists the shaders its text names (fallback, used passes, dependencies) as its dependencies and is
// baked. A material starts from its shader's declared defaults (textures stay empty). A
// `ScriptMapper` lists every shader of the build under the name in its text's header. Objects of
// "vorel default resources" must sit at the local ID of an entry of the engine's built-in table
// with that entry's class. Shaders and materials live for the whole build, under the instance IDs
// of their (file, path ID), so references to them resolve from any file. Tools only; main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Object;
class ScriptMapper;
class SerializedFileWriter;
struct DataDescription;
struct DataFieldAssignment;
struct DataObjectDescription;

class ShaderContent
{
public:
    ShaderContent() = default;
    ~ShaderContent();
    ShaderContent(const ShaderContent&) = delete;
    ShaderContent& operator=(const ShaderContent&) = delete;

    // Checks the built-in file's objects, reads and parses every shader and makes every shader and
    // material of the description. False with "<description>:<line>: <reason>" when a source is
    // missing or does not parse, a name is given to two shaders, a text names a shader the build
    // lacks, a material names no shader of the build or a property its shader does not declare.
    bool Plan(const DataDescription& description, std::string& error);

    // The shader or material made for the object of that file, or null for other objects.
    Object* FindObject(size_t fileIndex, int32_t pathID) const;
    // True for an assignment the plan has applied (the generic assignments skip it). Known by the
    // assignment itself: line numbers repeat across the included descriptions of one file.
    bool IsApplied(const DataFieldAssignment& assignment) const { return m_Applied.count(&assignment) != 0; }
    // Sets the texture references of the material at (file, path ID) once the textures exist;
    // resolve gives a reference's instance ID (false with the reason).
    bool ApplyTextureReferences(
        size_t fileIndex, int32_t pathID,
        const std::function<bool(const std::string& file, int32_t pathID, int32_t& instanceID, std::string& error)>& resolve,
        std::string& error) const;
    // Names every shader and material of the other files to the writer of this file.
    void AddExternals(SerializedFileWriter& writer, size_t fileIndex) const;
    // Every shader of the build under its name.
    void FillNameMap(ScriptMapper& mapper) const;

    // The path by which other files refer to a file of the Data folder.
    static std::string StoredFilePath(const std::string& fileName);

private:
    struct Item
    {
        size_t fileIndex = 0;
        int32_t pathID = 0;
        Object* object = nullptr;
        std::string shaderName;  // shaders only
    };

    std::vector<std::string> m_StoredPaths;
    std::vector<Item> m_Items;
    std::map<std::pair<size_t, int32_t>, size_t> m_ByPlace;
    std::set<const DataFieldAssignment*> m_Applied;
    struct TextureReference
    {
        std::string property, file;
        int32_t pathID = 0;
        int line = 0;
    };
    std::map<std::pair<size_t, int32_t>, std::vector<TextureReference>> m_TextureReferences;
    std::string m_SourceName;
};
