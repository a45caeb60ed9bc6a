#include "Tools/DataBuilder/ShaderContent.h"

#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/TypeTreeValues.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
const char kBuiltinFileName[] = "vorel default resources";
// The renderer kind the texts are parsed for: the ES 3.0 device keeps the sub-programs of both
// GLES devices, so every program text of a shader is checked.
const int kParseRendererKind = 11;

std::string Where(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A "quoted string" with \" and \\ escapes.
bool ParseQuoted(const std::string& value, std::string& text)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return false;
    text.clear();
    for (size_t i = 1; i + 1 < value.size(); ++i)
    {
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        else if (value[i] == '"')
            return false;
        text += value[i];
    }
    return true;
}

// "(a, b, ...)" with exactly count numbers.
bool ParseNumbers(const std::string& value, size_t count, float* numbers)
{
    if (value.size() < 2 || value.front() != '(' || value.back() != ')')
        return false;
    const std::string inner = value.substr(1, value.size() - 2);
    const char* p = inner.c_str();
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        numbers[i] = std::strtof(p, &end);
        if (end == p)
            return false;
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (i + 1 < count)
        {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    return *p == '\0';
}

bool ParseNumber(const std::string& value, float& number)
{
    char* end = nullptr;
    number = std::strtof(value.c_str(), &end);
    return !value.empty() && end && *end == '\0';
}

// The shader names a text refers to: its fallback, the shaders of its used passes and its named
// dependencies, each once, in that order.
std::vector<std::string> ReferencedShaderNames(const Tintscript::ParserShader& tree)
{
    std::vector<std::string> names;
    auto add = [&names](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    if (!tree.m_FallbackOff)
        add(tree.m_FallbackName);
    for (const Tintscript::ParserSubShader* subShader : tree.m_SubShaders)
        for (const Tintscript::ParserBasePass* pass : subShader->m_Passes)
            if (pass->m_Type == Tintscript::ParserBasePass::kUsePass)
            {
                const std::string& reference = static_cast<const Tintscript::ParserUsePass*>(pass)->m_Name;
                const size_t slash = reference.rfind('/');
                add(slash == std::string::npos ? std::string() : reference.substr(0, slash));
            }
    for (const std::pair<std::string, std::string>& dependency : tree.m_Dependencies)
        add(dependency.second);
    return names;
}

const DataFieldAssignment* FindAssignment(const DataObjectDescription& object, const std::string& path)
{
    for (const DataFieldAssignment& assignment : object.assignments)
        if (assignment.path == path)
            return &assignment;
    return nullptr;
}

struct ParsedShader
{
    std::unique_ptr<Tintscript::ParserShader> tree;
    std::vector<std::string> references;
    int line = 0;
};
}

ShaderContent::~ShaderContent()
{
    // Materials first: they refer to the shaders.
    for (size_t i = m_Items.size(); i-- > 0;)
        if (m_Items[i].object && m_Items[i].shaderName.empty())
            DeleteObjectLocked(m_Items[i].object);
    for (Item& item : m_Items)
        if (item.object && !item.shaderName.empty())
            DeleteObjectLocked(item.object);
}

std::string ShaderContent::StoredFilePath(const std::string& fileName)
{
    return fileName == kBuiltinFileName ? std::string(kBuiltinResourcesPath) : fileName;
}

bool ShaderContent::Plan(const DataDescription& description, std::string& error)
{
    const std::string& source = description.sourceName;
    m_SourceName = source;
    const std::string folder = GetPathNameParent(source);
    // The engine's own built-in table, so the file and the table cannot drift apart.
    BuiltinResourceManager table;
    table.InitializeResources();
    // The instance IDs of the planned places come from the persistent manager, as in the player.
    if (!GetPersistentManagerPtr())
        InitPathNamePersistentManager();
    PersistentManager& persistent = *GetPersistentManagerPtr();

    std::map<std::string, size_t> shaderByName;
    std::vector<ParsedShader> parsed;
    for (size_t f = 0; f < description.files.size(); ++f)
    {
        const DataFileDescription& file = description.files[f];
        m_StoredPaths.push_back(StoredFilePath(file.name));
        for (const DataObjectDescription& object : file.objects)
        {
            const int classID = StringToClassID(object.className.c_str());
            if (file.name == kBuiltinFileName)
            {
                const BuiltinResourceManager::Resource* row = nullptr;
                for (const BuiltinResourceManager::Resource& resource : table.GetResources())
                    if (resource.localID == object.pathID)
                        row = &resource;
                if (!row)
                {
                    error = Where(source, object.line) + "the built-in table has no entry at local ID " +
                            std::to_string(object.pathID);
                    return false;
                }
                if (row->classID != classID)
                {
                    error = Where(source, object.line) + "local ID " + std::to_string(object.pathID) + " holds \"" +
                            row->name + "\" of class " + GetClassName(row->classID) + " in the built-in table, not " +
                            object.className;
                    return false;
                }
            }
            // Materials, and the classes derived from them that name a shader (a procedural material
            // may have none).
            const bool material = classID == ClassID::Material ||
                                  (IsDerivedFrom(classID, ClassID::Material) && FindAssignment(object, "m_Shader"));
            if (classID != ClassID::Shader && !material)
                continue;
            Item item;
            item.fileIndex = f;
            item.pathID = object.pathID;
            const int instanceID = persistent.InstanceIDFromPathAndLocalID(m_StoredPaths[f], object.pathID);
            if (InstanceIDToObjectThreadSafe(instanceID))
            {
                error = Where(source, object.line) + "the object of this place is already in memory";
                return false;
            }
            item.object = Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault);
            if (!item.object)
            {
                error = Where(source, object.line) + "the class '" + object.className + "' cannot be made in this build";
                return false;
            }
            item.object->Reset();
            m_ByPlace[{f, object.pathID}] = m_Items.size();
            m_Items.push_back(item);
            parsed.emplace_back();
            parsed.back().line = object.line;
            if (classID != ClassID::Shader)
                continue;

            const DataFieldAssignment* sourceLine = FindAssignment(object, "source");
            std::string relative;
            if (!sourceLine || !ParseQuoted(sourceLine->value, relative) || relative.empty())
            {
                error = Where(source, sourceLine ? sourceLine->line : object.line) +
                        "a shader needs its text as 'source = \"<file>\"'";
                return false;
            }
            m_Applied.insert(sourceLine);
            // An included description's shaders are read beside it, as its payloads are.
            const std::string& base = object.payloadFolder.empty() ? folder : object.payloadFolder;
            const std::string path = relative[0] == '/' ? relative : AppendPathName(base, relative);
            std::string text;
            if (!ReadText(path, text))
            {
                error = Where(source, sourceLine->line) + "the shader text '" + relative + "' cannot be read";
                return false;
            }
            ShaderErrors errors;
            parsed.back().tree.reset(Tintscript::ParseShader(text.data(), text.size(), kParseRendererKind, errors));
            if (!parsed.back().tree || errors.HasErrors())
            {
                std::string message = "does not parse";
                int line = 0;
                for (const ShaderError& entry : errors.GetErrors())
                    if (!entry.warning)
                    {
                        message = entry.message;
                        line = entry.line;
                        break;
                    }
                error = relative + ":" + std::to_string(line) + ": " + message + " (the shader of " + source + ":" +
                        std::to_string(sourceLine->line) + ")";
                return false;
            }
            Item& made = m_Items.back();
            made.shaderName = parsed.back().tree->m_Name;
            if (made.shaderName.empty() || !shaderByName.insert({made.shaderName, m_Items.size() - 1}).second)
            {
                error = Where(source, object.line) + (made.shaderName.empty() ? "the shader text names no shader"
                                                                              : "a second shader named '" + made.shaderName + "'");
                return false;
            }
            parsed.back().references = ReferencedShaderNames(*parsed.back().tree);
            Shader& shader = static_cast<Shader&>(*made.object);
            shader.StoreText(text);
            shader.SetName(made.shaderName.c_str());
            shader.SetShaderIsBaked(true);
        }
    }

    // Dependencies and materials, now that every shader exists.
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        Item& item = m_Items[i];
        const DataObjectDescription* object = nullptr;
        for (const DataObjectDescription& candidate : description.files[item.fileIndex].objects)
            if (candidate.pathID == item.pathID)
                object = &candidate;
        if (!item.shaderName.empty())
        {
            Shader& shader = static_cast<Shader&>(*item.object);
            for (const std::string& name : parsed[i].references)
            {
                const std::map<std::string, size_t>::const_iterator found = shaderByName.find(name);
                if (found == shaderByName.end())
                {
                    error = Where(source, parsed[i].line) + "the shader '" + item.shaderName + "' names the shader '" +
                            name + "', which the build does not hold";
                    return false;
                }
                shader.GetDependencies().shaders.push_back(PPtr<Shader>(static_cast<Shader*>(m_Items[found->second].object)));
            }
            continue;
        }
        Material& material = static_cast<Material&>(*item.object);
        const DataFieldAssignment* shaderLine = FindAssignment(*object, "m_Shader");
        std::string shaderName;
        const std::map<std::string, size_t>::const_iterator found =
            shaderLine && ParseQuoted(shaderLine->value, shaderName) ? shaderByName.find(shaderName) : shaderByName.end();
        if (found == shaderByName.end())
        {
            error = Where(source, shaderLine ? shaderLine->line : object->line) +
                    "a material needs 'm_Shader = \"<name>\"' naming a shader of the build";
            return false;
        }
        m_Applied.insert(shaderLine);
        material.SetShader(static_cast<Shader*>(m_Items[found->second].object));
        // The shader's declared properties with their defaults; textures stay empty.
        VorelPropertySheet& saved = material.GetSavedProperties();
        for (const Tintscript::ParserProperty& property : parsed[found->second].tree->m_Properties)
        {
            const FastPropertyName name(property.m_Name.c_str());
            const float* v = property.m_DefaultValue;
            if (property.m_Type == kParserPropertyColor || property.m_Type == kParserPropertyVector)
                saved.m_Colors.insert({name, ColorRGBA(v[0], v[1], v[2], v[3])});
            else if (property.m_Type == kParserPropertyFloat || property.m_Type == kParserPropertyRange)
                saved.m_Floats.insert({name, v[0]});
            else
                saved.m_TexEnvs.insert({name, VorelTexEnv()});
        }
        const std::string prefix = "m_SavedProperties.";
        for (const DataFieldAssignment& assignment : object->assignments)
        {
            if (assignment.path.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string rest = assignment.path.substr(prefix.size());
            const size_t dot = rest.find('.');
            const std::string map = rest.substr(0, dot);
            const std::string tail = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
            std::string property = tail, member;
            if (map == "m_TexEnvs")
            {
                const size_t memberDot = tail.rfind('.');
                property = memberDot == std::string::npos ? std::string() : tail.substr(0, memberDot);
                member = memberDot == std::string::npos ? std::string() : tail.substr(memberDot + 1);
            }
            const FastPropertyName name(property.c_str());
            float numbers[4];
            bool applied = false;
            if (map == "m_Floats" && saved.m_Floats.count(name))
                applied = ParseNumber(assignment.value, saved.m_Floats[name]);
            else if (map == "m_Colors" && saved.m_Colors.count(name) && ParseNumbers(assignment.value, 4, numbers))
            {
                saved.m_Colors[name] = ColorRGBA(numbers[0], numbers[1], numbers[2], numbers[3]);
                applied = true;
            }
            else if (map == "m_TexEnvs" && saved.m_TexEnvs.count(name) && member == "m_Texture")
            {
                // The texture is made with the other objects: set when the material is assigned.
                TextureReference reference;
                reference.property = property;
                reference.line = assignment.line;
                applied = ParseObjectReference(assignment.value, reference.file, reference.pathID);
                if (applied)
                    m_TextureReferences[{item.fileIndex, item.pathID}].push_back(reference);
            }
            else if (map == "m_TexEnvs" && saved.m_TexEnvs.count(name) && (member == "m_Scale" || member == "m_Offset") &&
                     ParseNumbers(assignment.value, 2, numbers))
            {
                (member == "m_Scale" ? saved.m_TexEnvs[name].m_Scale : saved.m_TexEnvs[name].m_Offset) =
                    Vector2f(numbers[0], numbers[1]);
                applied = true;
            }
            if (!applied)
            {
                error = Where(source, assignment.line) + "'" + assignment.path + " = " + assignment.value +
                        "' sets no property that the shader '" + shaderName + "' declares, or a value of the wrong form";
                return false;
            }
            m_Applied.insert(&assignment);
        }
    }
    return true;
}

bool ShaderContent::ApplyTextureReferences(
    size_t fileIndex, int32_t pathID,
    const std::function<bool(const std::string& file, int32_t pathID, int32_t& instanceID, std::string& error)>& resolve,
    std::string& error) const
{
    const auto found = m_TextureReferences.find({fileIndex, pathID});
    if (found == m_TextureReferences.end())
        return true;
    Material& material = *static_cast<Material*>(FindObject(fileIndex, pathID));
    for (const TextureReference& reference : found->second)
    {
        int32_t instanceID = 0;
        std::string reason;
        if (!resolve(reference.file, reference.pathID, instanceID, reason))
        {
            error = Where(m_SourceName, reference.line) + reason;
            return false;
        }
        material.GetSavedProperties().m_TexEnvs[FastPropertyName(reference.property.c_str())].m_Texture =
            PPtr<Texture>(instanceID);
    }
    return true;
}

Object* ShaderContent::FindObject(size_t fileIndex, int32_t pathID) const
{
    const std::map<std::pair<size_t, int32_t>, size_t>::const_iterator found = m_ByPlace.find({fileIndex, pathID});
    return found == m_ByPlace.end() ? nullptr : m_Items[found->second].object;
}

void ShaderContent::AddExternals(SerializedFileWriter& writer, size_t fileIndex) const
{
    for (const Item& item : m_Items)
        if (item.fileIndex != fileIndex)
            writer.AddExternalObject(item.object->GetInstanceID(), m_StoredPaths[item.fileIndex], item.pathID);
}

void ShaderContent::FillNameMap(ScriptMapper& mapper) const
{
    for (const Item& item : m_Items)
        if (!item.shaderName.empty())
            mapper.AddShader(static_cast<Shader*>(item.object), item.shaderName);
}
