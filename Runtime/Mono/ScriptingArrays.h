#pragma once

// Arrays across internal calls: array arguments as (element pointer, length), string and record
// lists to new managed arrays and back, and the soft-error entry of bindings. Results have their
// exact length and are never null; element access by index is checked against the length.
// Callers are internal-call bodies (the raises unwind into the calling script).

#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstddef>
#include <string>
#include <vector>

// An array argument: (nullptr, 0) for a null array.
template<class T>
struct ScriptingArrayRange
{
    T* elements;
    size_t length;

    // Raises IndexOutOfRangeException for an index outside [0, length).
    T& At(ptrdiff_t index) const
    {
        if (index < 0 || size_t(index) >= length)
            RaiseIndexOutOfRange("Index was outside the bounds of the array.");
        return elements[index];
    }
};

template<class T>
ScriptingArrayRange<T> GetScriptingArrayRange(ScriptingArrayPtr array)
{
    if (!array)
        return ScriptingArrayRange<T>{nullptr, 0};
    const size_t length = GetScriptingArrayLength(array);
    return ScriptingArrayRange<T>{length ? reinterpret_cast<T*>(GetScriptingArrayElementAddress(array, 0, sizeof(T))) : nullptr,
                                  length};
}

// A new managed string array, element i a new string of entry i ("" where the text is not UTF-8).
ScriptingArrayPtr StringVectorToScriptingArray(const std::vector<std::string>& strings);

// A new array of elementClass with one new object per record, each filled by fill(record, object);
// the fill routine writes the object's fields at their runtime offsets (ScriptingFieldGetOffset).
template<class Record, class Fill>
ScriptingArrayPtr RecordVectorToScriptingArray(const std::vector<Record>& records, ScriptingClassPtr elementClass, Fill fill)
{
    ScriptingArrayPtr array = NewScriptingArray(elementClass, records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        ScriptingObjectPtr element = NewScriptingObject(elementClass);
        SetScriptingArrayElement(array, i, element);
        fill(records[i], element);
    }
    return array;
}

// The layout of a managed value type as its arrays hold it: Mono's element size (which need not be
// the native record's: a reference makes it pointer-aligned) and the offsets of its fields within
// an element. Unknown fields answer SIZE_MAX.
struct ScriptingValueLayout
{
    explicit ScriptingValueLayout(ScriptingClassPtr valueClass);
    size_t FieldOffset(const char* name) const;

    ScriptingClassPtr valueClass;
    size_t elementSize;
};

// Stores a reference into a slot inside managed memory (an array element, an object's field or an
// out argument) with the collector's write barrier.
void StoreScriptingReference(void* slot, ScriptingObjectPtr value);

// A new array of the value type with one element per record: fill(record, element) writes the
// element (layout.elementSize bytes, zeroed) at the layout's offsets, references through
// StoreScriptingReference.
template<class Record, class Fill>
ScriptingArrayPtr RecordVectorToScriptingValueArray(const std::vector<Record>& records, const ScriptingValueLayout& layout,
                                                    Fill fill)
{
    ScriptingArrayPtr array = NewScriptingArray(layout.valueClass, records.size());
    for (size_t i = 0; i < records.size(); ++i)
        fill(records[i], GetScriptingArrayElementAddress(array, i, layout.elementSize));
    return array;
}

// Empties records, then one zeroed record per element filled by fill(object, record). A null array
// leaves the list empty; a null element raises NullReferenceException "(null)" with the list empty.
template<class Record, class Fill>
void ScriptingArrayToRecordVector(ScriptingArrayPtr array, std::vector<Record>& records, Fill fill)
{
    records.clear();
    const size_t length = GetScriptingArrayLength(array);
    for (size_t i = 0; i < length; ++i)
        CheckNotNullOrRaise(GetScriptingArrayObjectElement(array, i));
    records.resize(length, Record());
    for (size_t i = 0; i < length; ++i)
        fill(GetScriptingArrayObjectElement(array, i), records[i]);
}

// The soft error of a binding that refuses an operation and returns its default result: an error
// entry with error number 0, an empty file name and no object.
void LogScriptingSoftError(const std::string& message, int line);
