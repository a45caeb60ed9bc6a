#pragma once

// Byte images of an object's persistent state (references stored as instance IDs, positions
// counted from the array's start) and state copies between two live objects of one class
// through them. Main thread, like every access to live objects.

#include <cstdint>
#include <vector>

class Object;

// Replaces the array's content with the object's fields; the array ends at the bytes written.
void WriteObjectToVector(Object& object, std::vector<uint8_t>& bytes, uint32_t transferFlags = 0);
// Reads the object's fields from the array; reading fewer bytes than it holds is not an error.
void ReadObjectFromVector(Object& object, const std::vector<uint8_t>& bytes, uint32_t transferFlags = 0);
// Copies the source's fields into the destination (same class; script components also with the
// same fields), leaving the destination's own game object, then AfterLoad with mode 4.
void CopySerializedFields(Object& source, Object& destination);
