#pragma once

// The content builder's view of an object's stored form: the bytes the engine's binary write
// transfer produces, decoded with the class's type tree into a tree of values, changed by field
// assignments named by type-tree paths, and encoded back. ApplyFieldAssignments runs the whole
// round trip on an object and checks that the class consumes exactly what is stored. Tools only;
// main thread.

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Object;

struct TypeTreeValue
{
    const TypeTree* node = nullptr;
    std::vector<uint8_t> bytes;           // a leaf's stored bytes (little-endian)
    std::vector<TypeTreeValue> children;  // a structure's fields in order, or an array's elements

    bool IsArray() const { return node && node->isArray; }
    bool IsLeaf() const { return node && !node->isArray && node->children.empty(); }
};

// Decodes the stored bytes; false (error names the field) when the data ends early, an array
// claims more elements than the remaining bytes can hold, or bytes are left over.
bool DecodeTypeTreeValue(const TypeTree& tree, const uint8_t* data, size_t size, TypeTreeValue& value,
                         std::string& error);
void EncodeTypeTreeValue(const TypeTreeValue& value, std::vector<uint8_t>& out);

// What value text may name beyond plain values; without them, references and payloads are refused.
struct TypeTreeValueSources
{
    // An object reference "(path ID)" (file empty: the file being written) or "(file, path ID)":
    // the instance ID of the object for a field of the type ("PPtr<Transform>", "PPtr<$Probe>"),
    // or false with the reason (no such object, or one of another class).
    std::function<bool(const std::string& file, int32_t pathID, const std::string& referenceType, int32_t& instanceID,
                       std::string& error)>
        resolveReference;
    // A byte payload 'file "relative path"' for a string field or an array of bytes.
    std::function<bool(const std::string& path, std::string& bytes, std::string& error)> readPayload;
    // 'vorbis "relative path.wav"': the WAV file's sound as Ogg Vorbis bytes.
    std::function<bool(const std::string& path, std::string& bytes, std::string& error)> readVorbisPayload;
};

// "(12)", "(mainData, 12)" or "("vorel default resources", 12)": the file (empty for the first
// form) and the path ID; false for other text.
bool ParseObjectReference(const std::string& text, std::string& file, int32_t& pathID);

// Sets the field at the path ("m_Name", "m_Axes[3].sensitivity", "levels") from value text:
// numbers, true/false, "quoted strings" (\" \\ \n escapes), object references (null or a form
// of ParseObjectReference), byte payloads (file "path", vorbis "path.wav"), {a, b, ...} structures (one value per
// leaf field, depth-first, for structures without arrays) and [a, b, ...] lists for arrays whose
// elements are any of these (a structure of one field also takes that field's plain value);
// "<array>.size" sets an array's element count, new elements at their defaults. False (error says
// why, naming the list element) for an unknown path, an index out of range, a structure with too
// few or too many values, or a value of the wrong type or out of the field's range.
bool AssignTypeTreeValue(TypeTreeValue& root, const std::string& path, const std::string& valueText,
                         std::string& error, const TypeTreeValueSources* sources = nullptr);

// Writes the object, applies the assignments to the decoded bytes, reads the result into the
// object and writes it again: the second write must give the encoded bytes. storedSize, when
// given, receives the byte count of the stored form.
bool ApplyFieldAssignments(Object& object, const std::vector<std::pair<std::string, std::string>>& assignments,
                           std::string& error, const TypeTreeValueSources* sources = nullptr,
                           size_t* storedSize = nullptr);
