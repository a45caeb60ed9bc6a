#include "Tools/DataBuilder/TypeTreeValues.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// The alignment mark a field carries when the stream is aligned to 4 after it.
const uint32_t kAlignAfterFlag = 0x4000;

struct ValueReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

bool DecodeNode(const TypeTree& node, ValueReader& reader, TypeTreeValue& value, const std::string& path,
                std::string& error)
{
    value.node = &node;
    if (node.isArray)
    {
        if (node.children.size() != 2)
        {
            error = path + ": an array node without its size and element";
            return false;
        }
        if (reader.size - reader.position < 4)
        {
            error = path + ": the data ends before the array size";
            return false;
        }
        int32_t count;
        std::memcpy(&count, reader.data + reader.position, 4);
        reader.position += 4;
        const TypeTree& element = *std::next(node.children.begin());
        // Every element takes at least one byte unless its type is empty.
        const size_t smallest = element.byteSize > 0 ? size_t(element.byteSize) : 1;
        if (count < 0 || size_t(count) > (reader.size - reader.position) / smallest)
        {
            error = path + ": the array claims " + std::to_string(count) + " elements, more than the data holds";
            return false;
        }
        value.children.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            if (!DecodeNode(element, reader, value.children[size_t(i)], path + "[" + std::to_string(i) + "]", error))
                return false;
    }
    else if (node.children.empty())
    {
        const size_t bytes = node.byteSize > 0 ? size_t(node.byteSize) : 0;
        if (reader.size - reader.position < bytes)
        {
            error = path + ": the data ends inside the field";
            return false;
        }
        value.bytes.assign(reader.data + reader.position, reader.data + reader.position + bytes);
        reader.position += bytes;
    }
    else
    {
        value.children.resize(node.children.size());
        size_t i = 0;
        for (const TypeTree& child : node.children)
        {
            const std::string childPath = path.empty() ? std::string(child.name.c_str()) : path + "." + child.name.c_str();
            if (!DecodeNode(child, reader, value.children[i++], childPath, error))
                return false;
        }
    }
    if (node.metaFlags & kAlignAfterFlag)
        reader.position = std::min(reader.size, (reader.position + 3) & ~size_t(3));
    return true;
}

void EncodeNode(const TypeTreeValue& value, std::vector<uint8_t>& out)
{
    const TypeTree& node = *value.node;
    if (node.isArray)
    {
        const int32_t count = int32_t(value.children.size());
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&count);
        out.insert(out.end(), bytes, bytes + 4);
        for (const TypeTreeValue& element : value.children)
            EncodeNode(element, out);
    }
    else if (node.children.empty())
        out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    else
        for (const TypeTreeValue& child : value.children)
            EncodeNode(child, out);
    if (node.metaFlags & kAlignAfterFlag)
        while (out.size() & 3)
            out.push_back(0);
}

// A default element of an array: leaves zeroed, arrays empty, structures by their fields.
TypeTreeValue DefaultValue(const TypeTree& node)
{
    TypeTreeValue value;
    value.node = &node;
    if (node.isArray)
        return value;
    if (node.children.empty())
    {
        value.bytes.assign(node.byteSize > 0 ? size_t(node.byteSize) : 0, 0);
        return value;
    }
    for (const TypeTree& child : node.children)
        value.children.push_back(DefaultValue(child));
    return value;
}

// -- value text --

struct TextCursor
{
    const std::string& text;
    size_t at;

    void SkipSpaces()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }
    bool AtEnd()
    {
        SkipSpaces();
        return at >= text.size();
    }
};

enum ItemKind
{
    kItemBare,       // number, true, false, null
    kItemQuoted,     // "text"
    kItemReference,  // (path ID) or (file, path ID)
    kItemPayload,    // file "path"
    kItemVorbis      // vorbis "path.wav": the sound's samples as Ogg Vorbis bytes
};

bool ParseQuoted(TextCursor& cursor, std::string& item, std::string& error)
{
    ++cursor.at;
    while (cursor.at < cursor.text.size() && cursor.text[cursor.at] != '"')
    {
        char c = cursor.text[cursor.at++];
        if (c == '\\')
        {
            if (cursor.at >= cursor.text.size())
                break;
            const char escaped = cursor.text[cursor.at++];
            c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
        item.push_back(c);
    }
    if (cursor.at >= cursor.text.size())
    {
        error = "an unterminated string";
        return false;
    }
    ++cursor.at;
    return true;
}

// One item of value text: a quoted string, a reference in parentheses (kept whole), a payload
// (the item is its path) or a bare word.
bool ParseItem(TextCursor& cursor, std::string& item, ItemKind& kind, std::string& error)
{
    cursor.SkipSpaces();
    item.clear();
    kind = kItemBare;
    const std::string& text = cursor.text;
    if (cursor.at < text.size() && text[cursor.at] == '"')
    {
        kind = kItemQuoted;
        return ParseQuoted(cursor, item, error);
    }
    if (cursor.at < text.size() && text[cursor.at] == '(')
    {
        kind = kItemReference;
        bool quoted = false;
        while (cursor.at < text.size())
        {
            const char c = text[cursor.at++];
            item.push_back(c);
            if (c == '\\' && quoted && cursor.at < text.size())
                item.push_back(text[cursor.at++]);
            else if (c == '"')
                quoted = !quoted;
            else if (c == ')' && !quoted)
                return true;
        }
        error = "a reference without its closing )";
        return false;
    }
    for (const char* form : {"file ", "vorbis "})
        if (text.compare(cursor.at, std::strlen(form), form) == 0)
        {
            cursor.at += std::strlen(form);
            cursor.SkipSpaces();
            kind = form[0] == 'f' ? kItemPayload : kItemVorbis;
            if (cursor.at >= text.size() || text[cursor.at] != '"')
            {
                error = std::string("a payload needs a quoted path: ") + form + "\"path\"";
                return false;
            }
            return ParseQuoted(cursor, item, error);
        }
    while (cursor.at < text.size() && text[cursor.at] != ',' && text[cursor.at] != ']' && text[cursor.at] != '}' &&
           text[cursor.at] != ' ' && text[cursor.at] != '\t')
        item.push_back(text[cursor.at++]);
    if (item.empty())
    {
        error = "a missing value";
        return false;
    }
    return true;
}

bool IsStringNode(const TypeTree& node)
{
    return node.type == "string" && node.children.size() == 1 && node.children.front().isArray;
}

bool SetLeaf(TypeTreeValue& value, const std::string& item, bool quoted, std::string& error)
{
    const TypeTree& node = *value.node;
    const std::string type = node.type.c_str();
    if (quoted)
    {
        error = "a string for the " + type + " field";
        return false;
    }
    const size_t size = value.bytes.size();
    // Script booleans are stored as "UInt8" nodes marked with the boolean flag.
    const uint32_t kBooleanFlag = 0x100;
    if (type == "bool" || (type == "UInt8" && (node.metaFlags & kBooleanFlag)))
    {
        if (item != "true" && item != "false")
        {
            error = "'" + item + "' is not true or false";
            return false;
        }
        value.bytes.assign(1, item == "true" ? 1 : 0);
        return true;
    }
    errno = 0;
    char* end = nullptr;
    if (type == "float" || type == "double")
    {
        const double number = std::strtod(item.c_str(), &end);
        if (*end != '\0' || errno != 0)
        {
            error = "'" + item + "' is not a number";
            return false;
        }
        if (type == "float")
        {
            const float single = float(number);
            std::memcpy(value.bytes.data(), &single, 4);
        }
        else
            std::memcpy(value.bytes.data(), &number, 8);
        return true;
    }
    const bool isUnsigned = type.compare(0, 1, "U") == 0 || type == "unsigned int" || type == "char";
    if (isUnsigned)
    {
        if (item.compare(0, 1, "-") == 0)
        {
            error = "'" + item + "' is negative for the " + type + " field";
            return false;
        }
        const unsigned long long number = std::strtoull(item.c_str(), &end, 0);
        if (*end != '\0' || errno != 0 || (size < 8 && number >> (8 * size)) != 0)
        {
            error = "'" + item + "' is not a " + type;
            return false;
        }
        std::memcpy(value.bytes.data(), &number, size);
        return true;
    }
    const long long number = std::strtoll(item.c_str(), &end, 0);
    const long long limit = size < 8 ? (1LL << (8 * size - 1)) : 0;
    if (*end != '\0' || errno != 0 || (size < 8 && (number >= limit || number < -limit)))
    {
        error = "'" + item + "' is not a " + type;
        return false;
    }
    std::memcpy(value.bytes.data(), &number, size);
    return true;
}

bool SetString(TypeTreeValue& value, const std::string& item, bool quoted, std::string& error)
{
    if (!quoted)
    {
        error = "'" + item + "' is not a quoted string";
        return false;
    }
    TypeTreeValue& characters = value.children[0];
    const TypeTree& element = *std::next(characters.node->children.begin());
    characters.children.clear();
    for (char c : item)
    {
        TypeTreeValue character = DefaultValue(element);
        character.bytes.assign(1, uint8_t(c));
        characters.children.push_back(character);
    }
    return true;
}

// A reference field: "PPtr<Class>" with its two words.
bool IsReferenceNode(const TypeTree& node)
{
    return std::string(node.type.c_str()).compare(0, 5, "PPtr<") == 0 && node.children.size() == 2 &&
           node.children.front().name == "m_FileID" && node.children.back().name == "m_PathID";
}

// Sets both words of a reference as the transfers keep it in memory: (instance ID, 0).
void SetReferenceWords(TypeTreeValue& value, int32_t instanceID)
{
    const int32_t words[2] = {instanceID, 0};
    for (int i = 0; i < 2; ++i)
    {
        TypeTreeValue& word = value.children[size_t(i)];
        word.bytes.assign(word.node->byteSize > 0 ? size_t(word.node->byteSize) : 0, 0);
        std::memcpy(word.bytes.data(), &words[i], std::min<size_t>(4, word.bytes.size()));
    }
}

bool SetReference(TypeTreeValue& value, const std::string& item, ItemKind kind, const TypeTreeValueSources* sources,
                  std::string& error)
{
    const std::string type = value.node->type.c_str();
    if (kind == kItemBare && item == "null")
    {
        SetReferenceWords(value, 0);
        return true;
    }
    std::string file;
    int32_t pathID = 0;
    if (kind != kItemReference || !ParseObjectReference(item, file, pathID))
    {
        error = "the " + type + " field takes null, (path ID) or (file, path ID)";
        return false;
    }
    if (!sources || !sources->resolveReference)
    {
        error = "references are not known here";
        return false;
    }
    int32_t instanceID = 0;
    if (!sources->resolveReference(file, pathID, type, instanceID, error))
        return false;
    SetReferenceWords(value, instanceID);
    return true;
}

// The bytes of a payload item: the file's own, or for vorbis its sound encoded.
bool ReadPayloadItem(const std::string& path, ItemKind kind, const TypeTreeValueSources* sources, std::string& bytes,
                     std::string& error)
{
    const auto* read = sources == nullptr ? nullptr : kind == kItemVorbis ? &sources->readVorbisPayload : &sources->readPayload;
    if (read == nullptr || !*read)
    {
        error = kind == kItemVorbis ? "vorbis payloads are not known here" : "payloads are not known here";
        return false;
    }
    return (*read)(path, bytes, error);
}

bool SetScalar(TypeTreeValue& value, const std::string& item, ItemKind kind, const TypeTreeValueSources* sources,
               std::string& error)
{
    if (IsReferenceNode(*value.node))
        return SetReference(value, item, kind, sources, error);
    if (kind == kItemReference)
    {
        error = std::string("a reference for the ") + value.node->type.c_str() + " field";
        return false;
    }
    if (kind == kItemPayload || kind == kItemVorbis)
    {
        if (!IsStringNode(*value.node))
        {
            error = std::string("a payload for the ") + value.node->type.c_str() + " field";
            return false;
        }
        std::string bytes;
        return ReadPayloadItem(item, kind, sources, bytes, error) && SetString(value, bytes, true, error);
    }
    if (IsStringNode(*value.node))
        return SetString(value, item, kind == kItemQuoted, error);
    if (value.IsLeaf())
        return SetLeaf(value, item, kind == kItemQuoted, error);
    error = std::string("the ") + value.node->type.c_str() + " field takes no single value";
    return false;
}

// The array node of a field: the field itself, or its only child (vector, map).
TypeTreeValue* ArrayOf(TypeTreeValue& value)
{
    if (value.IsArray())
        return &value;
    if (!IsStringNode(*value.node) && value.children.size() == 1 && value.children[0].IsArray())
        return &value.children[0];
    return nullptr;
}

// The values a structure takes in braces: its leaves depth-first, a string or reference counting
// as one. False when the structure holds an array (its length has no place in the braces).
bool CollectStructureLeaves(TypeTreeValue& value, std::vector<TypeTreeValue*>& leaves)
{
    if (IsStringNode(*value.node) || IsReferenceNode(*value.node) || value.IsLeaf())
    {
        leaves.push_back(&value);
        return true;
    }
    if (ArrayOf(value))
        return false;
    for (TypeTreeValue& child : value.children)
        if (!CollectStructureLeaves(child, leaves))
            return false;
    return true;
}

// "{a, b, ...}" at the cursor: one value per leaf of the structure, in field order.
bool SetStructure(TypeTreeValue& value, TextCursor& cursor, const TypeTreeValueSources* sources, std::string& error)
{
    const std::string type = value.node->type.c_str();
    std::vector<TypeTreeValue*> leaves;
    if (value.IsLeaf() || IsStringNode(*value.node) || IsReferenceNode(*value.node) ||
        !CollectStructureLeaves(value, leaves))
    {
        error = "the " + type + " field takes no {...} structure";
        return false;
    }
    const std::string& text = cursor.text;
    ++cursor.at;
    cursor.SkipSpaces();
    size_t given = 0;
    if (cursor.at < text.size() && text[cursor.at] == '}')
        ++cursor.at;
    else
        for (;;)
        {
            std::string item;
            ItemKind kind;
            if (!ParseItem(cursor, item, kind, error))
                return false;
            if (given < leaves.size() && !SetScalar(*leaves[given], item, kind, sources, error))
            {
                error = "value " + std::to_string(given + 1) + " (" + leaves[given]->node->name.c_str() + ") of the " +
                        type + ": " + error;
                return false;
            }
            ++given;
            cursor.SkipSpaces();
            if (cursor.at < text.size() && text[cursor.at] == ',')
            {
                ++cursor.at;
                continue;
            }
            if (cursor.at < text.size() && text[cursor.at] == '}')
            {
                ++cursor.at;
                break;
            }
            error = "a structure without its closing }";
            return false;
        }
    if (given != leaves.size())
    {
        error = "a " + type + " takes " + std::to_string(leaves.size()) + " values in {...}, " + std::to_string(given) +
                " given";
        return false;
    }
    return true;
}

// An array of single bytes ("vector" of UInt8, typeless data) takes a payload as its elements.
bool SetBytePayload(TypeTreeValue& array, const std::string& path, ItemKind kind, const TypeTreeValueSources* sources,
                    std::string& error)
{
    const TypeTree& element = *std::next(array.node->children.begin());
    if (!element.children.empty() || element.isArray || element.byteSize != 1)
    {
        error = std::string("a payload for an array of ") + element.type.c_str();
        return false;
    }
    std::string bytes;
    if (!ReadPayloadItem(path, kind, sources, bytes, error))
        return false;
    array.children.clear();
    for (char c : bytes)
    {
        TypeTreeValue byte = DefaultValue(element);
        byte.bytes.assign(1, uint8_t(c));
        array.children.push_back(byte);
    }
    return true;
}

bool SetValueText(TypeTreeValue& value, const std::string& text, std::string& error, const TypeTreeValueSources* sources)
{
    TextCursor cursor{text, 0};
    cursor.SkipSpaces();
    if ((text.compare(cursor.at, 5, "file ") == 0 || text.compare(cursor.at, 7, "vorbis ") == 0) &&
        !IsStringNode(*value.node))
        if (TypeTreeValue* array = ArrayOf(value))
        {
            std::string path;
            ItemKind kind;
            if (!ParseItem(cursor, path, kind, error))
                return false;
            if (!cursor.AtEnd())
            {
                error = "text after the value";
                return false;
            }
            return SetBytePayload(*array, path, kind, sources, error);
        }
    if (cursor.at < text.size() && text[cursor.at] == '[')
    {
        TypeTreeValue* array = ArrayOf(value);
        if (!array)
        {
            error = std::string("a list for the ") + value.node->type.c_str() + " field";
            return false;
        }
        const TypeTree& element = *std::next(array->node->children.begin());
        std::vector<TypeTreeValue> elements;
        ++cursor.at;
        cursor.SkipSpaces();
        if (cursor.at < text.size() && text[cursor.at] == ']')
            ++cursor.at;
        else
            for (;;)
            {
                TypeTreeValue entry = DefaultValue(element);
                cursor.SkipSpaces();
                if (cursor.at < text.size() && text[cursor.at] == '{')
                {
                    if (!SetStructure(entry, cursor, sources, error))
                    {
                        error = "element " + std::to_string(elements.size()) + ": " + error;
                        return false;
                    }
                }
                else
                {
                    std::string item;
                    ItemKind kind;
                    if (!ParseItem(cursor, item, kind, error))
                        return false;
                    // Elements that wrap a single field ({renderer}) take the item into that field.
                    TypeTreeValue* target = &entry;
                    while (!target->IsArray() && target->children.size() == 1 && !IsReferenceNode(*target->node) &&
                           !IsStringNode(*target->node))
                        target = &target->children[0];
                    if (!SetScalar(*target, item, kind, sources, error))
                    {
                        if (!target->IsLeaf() && !IsStringNode(*target->node) && !IsReferenceNode(*target->node))
                            error = "element " + std::to_string(elements.size()) + ": " + error + " (a " +
                                    element.type.c_str() + " is given as {...})";
                        return false;
                    }
                }
                elements.push_back(entry);
                cursor.SkipSpaces();
                if (cursor.at < text.size() && text[cursor.at] == ',')
                {
                    ++cursor.at;
                    continue;
                }
                if (cursor.at < text.size() && text[cursor.at] == ']')
                {
                    ++cursor.at;
                    break;
                }
                error = "a list without its closing ]";
                return false;
            }
        if (!cursor.AtEnd())
        {
            error = "text after the value";
            return false;
        }
        array->children = std::move(elements);
        return true;
    }
    if (cursor.at < text.size() && text[cursor.at] == '{')
    {
        if (!SetStructure(value, cursor, sources, error))
            return false;
        if (!cursor.AtEnd())
        {
            error = "text after the value";
            return false;
        }
        return true;
    }
    std::string item;
    ItemKind kind;
    if (!ParseItem(cursor, item, kind, error))
        return false;
    if (!cursor.AtEnd())
    {
        error = "text after the value";
        return false;
    }
    return SetScalar(value, item, kind, sources, error);
}
}

bool ParseObjectReference(const std::string& text, std::string& file, int32_t& pathID)
{
    if (text.size() < 3 || text.front() != '(' || text.back() != ')')
        return false;
    TextCursor cursor{text, 1};
    file.clear();
    cursor.SkipSpaces();
    std::string error;
    const size_t comma = text.rfind(',');
    if (comma != std::string::npos)
    {
        if (text[cursor.at] == '"')
        {
            if (!ParseQuoted(cursor, file, error))
                return false;
            cursor.SkipSpaces();
            if (cursor.at != comma)
                return false;
        }
        else
        {
            file = text.substr(cursor.at, comma - cursor.at);
            while (!file.empty() && (file.back() == ' ' || file.back() == '\t'))
                file.pop_back();
        }
        if (file.empty())
            return false;
        cursor.at = comma + 1;
    }
    cursor.SkipSpaces();
    const size_t digitsStart = cursor.at;
    while (cursor.at < text.size() && text[cursor.at] >= '0' && text[cursor.at] <= '9')
        ++cursor.at;
    const std::string digits = text.substr(digitsStart, cursor.at - digitsStart);
    cursor.SkipSpaces();
    if (digits.empty() || digits.size() > 10 || cursor.at != text.size() - 1)
        return false;
    const long long number = std::strtoll(digits.c_str(), nullptr, 10);
    if (number <= 0 || number > 0x7FFFFFFF)
        return false;
    pathID = int32_t(number);
    return true;
}

bool DecodeTypeTreeValue(const TypeTree& tree, const uint8_t* data, size_t size, TypeTreeValue& value,
                         std::string& error)
{
    ValueReader reader{data, size, 0};
    value = TypeTreeValue();
    if (!DecodeNode(tree, reader, value, "", error))
        return false;
    if (reader.position != size)
    {
        error = std::to_string(size - reader.position) + " bytes are left after the last field";
        return false;
    }
    return true;
}

void EncodeTypeTreeValue(const TypeTreeValue& value, std::vector<uint8_t>& out) { EncodeNode(value, out); }

bool AssignTypeTreeValue(TypeTreeValue& root, const std::string& path, const std::string& valueText,
                         std::string& error, const TypeTreeValueSources* sources)
{
    TypeTreeValue* current = &root;
    size_t at = 0;
    while (at < path.size())
    {
        size_t end = path.find_first_of(".[", at);
        if (end == std::string::npos)
            end = path.size();
        TypeTreeValue* found = nullptr;
        const auto findChild = [&](const std::string& name) {
            if (!current->IsArray())
                for (TypeTreeValue& child : current->children)
                    if (name == child.node->name.c_str())
                        return &child;
            return static_cast<TypeTreeValue*>(nullptr);
        };
        // A field whose own name holds an index ("colorAnimation[0]") is taken whole.
        if (end < path.size() && path[end] == '[')
        {
            const size_t close = path.find(']', end);
            if (close != std::string::npos && (found = findChild(path.substr(at, close + 1 - at))) != nullptr)
                end = close + 1;
        }
        const std::string name = path.substr(at, end - at);
        if (!found)
            found = findChild(name);
        if (!found && name == "size" && end == path.size() && current != &root && ArrayOf(*current))
        {
            // "<array>.size = n": the element count; new elements take their defaults.
            TypeTreeValue& array = *ArrayOf(*current);
            char* countEnd = nullptr;
            const unsigned long count = std::strtoul(valueText.c_str(), &countEnd, 10);
            if (valueText.empty() || *countEnd != '\0' || count > 65536)
            {
                error = path + ": a count of 0 to 65536 elements";
                return false;
            }
            const TypeTree& element = *std::next(array.node->children.begin());
            array.children.resize(count, DefaultValue(element));
            return true;
        }
        if (!found)
        {
            error = "no field '" + name + "' in '" + path + "'";
            return false;
        }
        current = found;
        at = end;
        while (at < path.size() && path[at] == '[')
        {
            const size_t close = path.find(']', at);
            TypeTreeValue* array = ArrayOf(*current);
            char* digitsEnd = nullptr;
            const std::string digits = close == std::string::npos ? std::string() : path.substr(at + 1, close - at - 1);
            const unsigned long index = std::strtoul(digits.c_str(), &digitsEnd, 10);
            if (!array || digits.empty() || *digitsEnd != '\0')
            {
                error = "'" + path + "' indexes a field that is no array";
                return false;
            }
            if (index >= array->children.size())
            {
                error = "index " + digits + " of '" + path + "' is out of range (" + std::to_string(array->children.size()) +
                        " elements)";
                return false;
            }
            current = &array->children[index];
            at = close + 1;
        }
        if (at < path.size())
        {
            if (path[at] != '.')
            {
                error = "a malformed path '" + path + "'";
                return false;
            }
            ++at;
        }
    }
    if (current == &root)
    {
        error = "an empty path";
        return false;
    }
    if (!SetValueText(*current, valueText, error, sources))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ApplyFieldAssignments(Object& object, const std::vector<std::pair<std::string, std::string>>& assignments,
                           std::string& error, const TypeTreeValueSources* sources, size_t* storedSize)
{
    BinaryWriteTransfer writer;
    object.TransferWrite(writer);
    const std::vector<uint8_t> stored = writer.GetBuffer();
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    TypeTreeValue value;
    if (!DecodeTypeTreeValue(tree, stored.data(), stored.size(), value, error))
    {
        error = std::string("the stored form of ") + object.GetClassName() + " does not match its type tree: " + error;
        return false;
    }
    for (const std::pair<std::string, std::string>& assignment : assignments)
        if (!AssignTypeTreeValue(value, assignment.first, assignment.second, error, sources))
            return false;
    std::vector<uint8_t> encoded;
    EncodeTypeTreeValue(value, encoded);
    BinaryReadTransfer reader(encoded.data(), encoded.size());
    object.TransferRead(reader);
    if (reader.IsCorrupted() || reader.GetRemaining() != 0)
    {
        error = std::string(object.GetClassName()) + " does not read the bytes its type tree describes";
        return false;
    }
    BinaryWriteTransfer again;
    object.TransferWrite(again);
    if (again.GetBuffer() != encoded)
    {
        error = std::string(object.GetClassName()) + " does not keep what is stored (a field is changed on reading)";
        return false;
    }
    if (storedSize)
        *storedSize = encoded.size();
    return true;
}
