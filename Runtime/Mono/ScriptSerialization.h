#pragma once

// Script field serialization. The serialized fields of a script class (and of the serializable
// classes nested in it) are compiled once per class and visitor into a flat list of commands: one
// per field, plus the serialization callbacks and the descents into nested classes. A transfer
// runs the list over the managed object. The four lists of a class are built together on first
// use and installed into its MonoScriptCache with one compare-and-swap; installed lists are
// read-only, so any attached thread may run them. Callers are attached to the managed runtime.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
struct MonoScriptCache;
struct ScriptingMethod;
struct SerializationCommand;
struct TransferFrame;

typedef void (*SerializationCommandHandler)(const SerializationCommand& command, TransferFrame& frame);

// The list a command list serves: the visitor (byte 0) and whether only fields that can hold
// object references get commands (byte 1).
struct SerializationKey
{
    uint8_t visitor;
    uint8_t referencesOnly;
    constexpr bool operator==(const SerializationKey& other) const
    {
        return visitor == other.visitor && referencesOnly == other.referencesOnly;
    }
};

enum : uint8_t
{
    kSerializationVisitorRead = 1,
    kSerializationVisitorWrite = 3,
    kSerializationVisitorTypeTree = 6,
    kSerializationVisitorRemap = 7
};

constexpr SerializationKey kSerializationKeyRead = {kSerializationVisitorRead, 0};
constexpr SerializationKey kSerializationKeyWrite = {kSerializationVisitorWrite, 0};
constexpr SerializationKey kSerializationKeyTypeTree = {kSerializationVisitorTypeTree, 0};
constexpr SerializationKey kSerializationKeyRemap = {kSerializationVisitorRemap, 1};

// One serialized field (or callback, or nested-class descent) with everything its handler needs.
struct SerializationCommand
{
    SerializationCommandHandler handler;
    ScriptingFieldPtr field;
    const char* name;
    const char* typeName;            // the field class's name, without namespace
    ScriptingClassPtr fieldClass;
    int32_t typeCode;                // ECMA-335 element type of the field
    uint32_t offset;                 // from the start of the managed object, header included
    uint32_t metaFlags;
    ScriptingClassPtr itemClass;     // the element class of arrays and lists, else the field class
    int32_t itemTypeCode;
    const char* elementTypeName;     // arrays of nested classes
    int32_t subCommandCount;         // commands after this one that belong to it
    uint32_t minStreamSize;          // the fewest stream bytes the field takes
    uint32_t elementMinStreamSize;   // arrays: the fewest stream bytes of one element
    uint32_t elementSize;            // bytes per element in a managed array; a block's byte count
    uint32_t listItemsOffset;        // lists: the backing array field, from the object start
    uint32_t listSizeOffset;         // lists: the element count field
    uint8_t isList;
    ScriptingMethod* method;         // callback commands
    uint8_t before;
    uint8_t after;
};

struct SerializationCommandList
{
    DynamicArray<SerializationCommand> commands;
    uint8_t depthWarningLogged = 0;
    // While building: the last command when it is a block of plain values that the next field may
    // extend (-1 otherwise).
    int32_t openBlock = -1;
};

// The four lists of a class; one labelled block owned by the class's MonoScriptCache.
struct SerializationCommandCache
{
    enum { kEntryCapacity = 7 };
    struct Entry
    {
        SerializationKey key;
        SerializationCommandList list;
    };
    uint32_t count;
    Entry entries[kEntryCapacity];
};

// A command list's position: handlers that own sub-commands take them from here.
struct SerializationCommandIterator
{
    const SerializationCommand* current;
    const SerializationCommand* end;
};

// What every handler receives besides its command. With isObject set, data is a managed object
// (fields at data + offset); clear, data is the raw storage of a value type (fields at data +
// offset - the object header size).
struct TransferFrame
{
    bool isObject;
    char* data;
    ScriptingClassPtr valueClass;
    SerializationCommandIterator* iterator;
    void* transfer;
};

// The script fields of instance (of class klass) through the visitor: with a cache its installed
// list, otherwise a list built for this call.
void TransferScriptFields(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
void TransferScriptFields(TypeTreeTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);

// The cache's list for the key, building all four on first use; null without a cache.
const SerializationCommandList* GetSerializationCommands(MonoScriptCache* cache, SerializationKey key);
// Appends the commands of klass (walked at depth) to list; isBase leaves out the callbacks.
void BuildSerializationCommands(ScriptingClassPtr klass, int depth, SerializationKey key, SerializationCommandList& list, bool isBase);
// Frees a cache block with its lists (the MonoScriptCache's destructor calls it).
void ReleaseSerializationCommands(SerializationCommandCache* cache);

// The managed wrapper of an instance ID for a reference field of class fieldClass: null for 0, for
// an ID that names nothing loadable, and for an object whose wrapper is not of the field's class.
// threaded: look up under the object-creation lock and load through the persistent manager.
ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID, ScriptingClassPtr fieldClass, bool threaded);
