#pragma once

// Conversions between engine values and the runtime's strings, arrays, objects and classes. No
// function here raises except ICallString (on a string that is not valid UTF-16) and
// GetScriptingArrayElementAddress (on an index out of range), into the calling script; conversions
// toward scripts fall back to empty strings, queries to null. Callers are on a thread attached to
// the runtime: on any other thread every function that makes a managed value logs one error naming
// itself (once per run) and answers null (false).

#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScriptingMethod;
class ScriptingMethodRegistry;
class ScriptingTypeRegistry;

// Lets each function log its error for an unattached thread once more, as at the start of a run.
void ResetUnattachedConversionReportsForTests();

// Managed to engine. Strings of at most kFastStringUnits ASCII units are copied on the stack
// (keeping embedded NULs); others go through the runtime (ending at the first NUL). A string that
// is not valid UTF-16 gives "" and logs an error.
enum { kFastStringUnits = 256 };
std::string MonoStringToUTF8String(ScriptingStringPtr string);
inline std::string ScriptingStringToUTF8(ScriptingStringPtr string) { return MonoStringToUTF8String(string); }

// An internal call's string argument in UTF-8, cut at the first NUL, for the body that reads it
// while it runs; a null string reads as "". ASCII strings of at most kFastStringUnits units are
// narrowed into the object itself, so the common argument costs no allocation; others are
// converted by the runtime onto the heap. Raises ArgumentException for a string that is not valid
// UTF-16.
class ICallString
{
public:
    explicit ICallString(ScriptingStringPtr string);
    ICallString(const ICallString&) = delete;
    ICallString& operator=(const ICallString&) = delete;

    const char* c_str() const { return m_Text; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // A copy, for a body that keeps the text.
    std::string str() const { return std::string(m_Text, m_Size); }

private:
    const char* m_Text;
    size_t m_Size;
    std::string m_Converted;
    char m_Inline[kFastStringUnits + 1];
};

// The argument as an engine string (ICallString's conversion, copied).
inline std::string ICallStringToStdString(ScriptingStringPtr* argument) { return ICallString(argument ? *argument : nullptr).str(); }
int GetScriptingStringLength(ScriptingStringPtr* argument);

// The runtime's string layout: the byte offsets of System.String's length and first unit, read
// when the runtime starts (ReadScriptingStringLayout). Until then, or when the class library names
// other fields, both are zero and the readers below ask the runtime.
struct ScriptingStringLayout
{
    size_t lengthOffset = 0;
    size_t unitsOffset = 0;
};
extern ScriptingStringLayout g_ScriptingStringLayout;
void ReadScriptingStringLayout();
int ScriptingStringLengthFromRuntime(ScriptingStringPtr string);
const uint16_t* ScriptingStringUnitsFromRuntime(ScriptingStringPtr string);
// A non-null string's length and UTF-16 units, read in place: the per-frame name queries read a
// short name on every call, where two calls into the runtime cost more than the rest of the lookup.
inline int ScriptingStringLength(ScriptingStringPtr string)
{
    const size_t offset = g_ScriptingStringLayout.lengthOffset;
    return offset ? *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(string) + offset)
                  : ScriptingStringLengthFromRuntime(string);
}
inline const uint16_t* ScriptingStringUnits(ScriptingStringPtr string)
{
    const size_t offset = g_ScriptingStringLayout.unitsOffset;
    return offset ? reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) + offset)
                  : ScriptingStringUnitsFromRuntime(string);
}
bool IsAsciiUTF16(const uint16_t* units, int count);
// Narrows `count` units to bytes; false (the destination partly written) when one is not ASCII.
// beforeNul, when given, receives the number of units before the first NUL (count without one).
bool CopyAsciiUTF16ToChars(char* destination, const uint16_t* units, int count, int* beforeNul = nullptr);

// Engine to managed: never null on an attached thread.
ScriptingStringPtr NewScriptingStringOrEmpty(const char* text);
inline ScriptingStringPtr CStringToScriptingString(const char* text) { return NewScriptingStringOrEmpty(text); }
inline ScriptingStringPtr StdStringToScriptingString(const std::string& text) { return NewScriptingStringOrEmpty(text.c_str()); }
ScriptingStringPtr UTF16ToScriptingString(const uint16_t* text);
ScriptingStringPtr RangeToScriptingString(const char* text, size_t byteCount);
// Whether the runtime makes a managed string of these bytes (valid UTF-8); the string is dropped.
bool ScriptingRuntimeAcceptsText(const char* text, size_t byteCount);

// Arrays. Element addresses come from the runtime's layout (no fixed header size).
size_t GetScriptingArrayLength(ScriptingArrayPtr array);
inline size_t ScriptingArrayLengthOrZero(ScriptingArrayPtr array) { return GetScriptingArrayLength(array); }
size_t GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array);
// Raises IndexOutOfRangeException (into the calling script) for a null array or an index past the end.
char* GetScriptingArrayElementAddress(ScriptingArrayPtr array, size_t index, size_t elementSize);
ScriptingObjectPtr* GetScriptingArrayReferenceSlot(ScriptingArrayPtr array, size_t index);
// Stores go through the runtime's write barrier.
void SetScriptingArrayElement(ScriptingArrayPtr array, size_t index, ScriptingObjectPtr value);
void SetScriptingArrayStringElement(ScriptingArrayPtr array, size_t index, ScriptingStringPtr value);
ScriptingObjectPtr GetScriptingArrayObjectElement(ScriptingArrayPtr array, size_t index);
ScriptingStringPtr GetScriptingArrayStringElement(ScriptingArrayPtr array, size_t index);
ScriptingArrayPtr NewScriptingArray(ScriptingClassPtr elementClass, size_t length);
ScriptingArrayPtr NewScriptingArray2D(size_t length0, size_t length1, ScriptingClassPtr elementClass);
ScriptingArrayPtr NewScriptingArray3D(size_t length0, size_t length1, size_t length2, ScriptingClassPtr elementClass);

// Objects and handles.
ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass);
inline ScriptingObjectPtr NullScriptingObject() { return nullptr; }
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
bool IsBoxedBooleanTrue(ScriptingObjectPtr object);
// Runs the class's own parameterless constructor when it declares one; exception receives what it threw.
void InvokeParameterlessConstructor(ScriptingObjectPtr object, ScriptingObjectPtr* exception);
void RunDefaultConstructor(ScriptingObjectPtr object);
// The reference stored in the field of an instance (a whole object, or with isValueTypeData the raw
// data of a value type); when null a new object of the field's class is made and, with mode 1, stored.
ScriptingObjectPtr GetOrCreateFieldObject(ScriptingFieldPtr field, void* instance, bool isValueTypeData, int mode);
// Stores an object reference into a field of a managed object through the write barrier.
void SetScriptingObjectReferenceField(ScriptingObjectPtr object, ScriptingFieldPtr field, ScriptingObjectPtr value);
// The size of the runtime's object header: value-type data lies this far into a boxed object.
size_t GetScriptingObjectHeaderSize();
ScriptingGCHandle ScriptingGCHandleNewPinned(ScriptingObjectPtr object);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);

// Classes, fields and methods.
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
const char* ScriptingClassGetImageName(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsInterfaceOrGenericParameter(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingTypeGetClass(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingSystemTypeObjectPtr type);
ScriptingSystemTypeObjectPtr ScriptingClassToSystemType(ScriptingClassPtr klass);
ScriptingClassPtr GetFieldClass(ScriptingFieldPtr field);
ScriptingFieldPtr ScriptingClassGetField(ScriptingClassPtr klass, const char* name);
// Byte offset of a field from the start of the managed object (header included).
size_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
bool ScriptingFieldHasAttribute(ScriptingClassPtr owner, ScriptingFieldPtr field, ScriptingClassPtr attribute);
bool ScriptingMethodHasAttribute(ScriptingMethod* method, ScriptingClassPtr attribute);
bool IsGenericListClass(ScriptingClassPtr klass);
// The field of a generic list that holds its backing array, found by name.
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
inline bool IsPublicFieldAttributes(int flags) { return (flags & 0xF) == 6; }
ScriptingClassPtr GetEngineClassByName(const char* name, bool optional);
void FormatUnsupportedEnumFieldMessage(std::string& text, ScriptingFieldPtr field);

// Method records (ScriptingRegistries.h).
const char* ScriptingMethodGetName(ScriptingMethod* method);
int ScriptingMethodGetParamCount(ScriptingMethod* method);
// The managed class of the method's parameter at index; null past the last one.
ScriptingClassPtr ScriptingMethodGetParamType(ScriptingMethod* method, int index);
bool ScriptingMethodIsInstance(ScriptingMethod* method);
ScriptingClassPtr ScriptingMethodGetReturnClass(ScriptingMethod* method);
ScriptingClassPtr ScriptingMethodGetFirstParamClass(ScriptingMethod* method, ScriptingTypeRegistry& types);
void GetScriptingClassMethods(ScriptingClassPtr klass, ScriptingMethodRegistry& registry, std::vector<ScriptingMethod*>& out);
ScriptingMethod* GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethod* method, ScriptingMethodRegistry& registry);
