// Script calls of compute shaders and compute buffers. Parameter names are interned before
// anything else. A compute buffer's script object owns its record through its first field; a
// call on an object without a record raises NullReferenceException "GetRef".

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/ScriptingPropertyName.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>

namespace ComputeBindingsDetail
{

ComputeShader& ShaderOrThrow(MonoObject* self)
{
    ComputeShader* shader = dynamic_cast<ComputeShader*>(ScriptingObjectToObject(self));
    if (!shader)
        RaiseNullReferenceExceptionEmpty();
    return *shader;
}

ComputeBuffer& BufferOrThrow(MonoObject* handle)
{
    return *GetPointerWrapperRecordOrRaise<ComputeBuffer>(handle);
}

void ReleaseBuffer(void* record)
{
    ComputeBuffer* buffer = static_cast<ComputeBuffer*>(record);
    buffer->Release();
    delete buffer;
}

// The array's elements as bytes: length x elementSize, but never more than the array stores (a
// marshalled size can exceed the size an element has in the array).
size_t ArrayByteCount(MonoArray* data, int32_t elementSize)
{
    const size_t length = GetScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(data));
    if (length == 0 || elementSize <= 0)
        return 0;
    const size_t stored = size_t(mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(data))));
    return length * std::min(size_t(elementSize), stored);
}

void SetValues(MonoObject* self, MonoString* name, MonoArray* values)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ComputeShader& shader = ShaderOrThrow(self);
    const size_t count = GetScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(values));
    const void* first = count ? GetScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(values), 0, 4) : nullptr;
    shader.SetValueParam(id, int(count * 4), first);
}
}

using namespace ComputeBindingsDetail;

// ---- ComputeShader ----

int32_t ICall_VorelEngine_ComputeShader_FindKernel(MonoObject* self, MonoString* name)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    return ShaderOrThrow(self).FindKernel(id);
}

void ICall_VorelEngine_ComputeShader_SetFloat(MonoObject* self, MonoString* name, float val)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ShaderOrThrow(self).SetValueParam(id, 4, &val);
}

void ICall_VorelEngine_ComputeShader_SetInt(MonoObject* self, MonoString* name, int32_t val)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ShaderOrThrow(self).SetValueParam(id, 4, &val);
}

void ICall_VorelEngine_ComputeShader_INTERNAL_CALL_SetVector(MonoObject* self, MonoString* name, Vector4f* val)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ShaderOrThrow(self).SetValueParam(id, 16, val);
}

void ICall_VorelEngine_ComputeShader_Internal_SetFloats(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValues(self, name, values);
}

void ICall_VorelEngine_ComputeShader_Internal_SetInts(MonoObject* self, MonoString* name, MonoArray* values)
{
    SetValues(self, name, values);
}

void ICall_VorelEngine_ComputeShader_SetTexture(MonoObject* self, int32_t kernelIndex, MonoString* name, MonoObject* texture)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ComputeShader& shader = ShaderOrThrow(self);
    Texture* native = dynamic_cast<Texture*>(ScriptingObjectToObject(texture));
    if (!native)
        RaiseNullReferenceExceptionEmpty();
    shader.SetTextureParam(kernelIndex, id, native->GetTextureID());
}

void ICall_VorelEngine_ComputeShader_SetBuffer(MonoObject* self, int32_t kernelIndex, MonoString* name, MonoObject* buffer)
{
    const FastPropertyName id = ScriptingStringToPropertyName(name);
    ComputeShader& shader = ShaderOrThrow(self);
    shader.SetBufferParam(kernelIndex, id, BufferOrThrow(buffer).GetBufferID());
}

void ICall_VorelEngine_ComputeShader_Dispatch(MonoObject* self, int32_t kernelIndex, int32_t threadGroupsX, int32_t threadGroupsY,
                                              int32_t threadGroupsZ)
{
    ShaderOrThrow(self).Dispatch(kernelIndex, threadGroupsX, threadGroupsY, threadGroupsZ);
}

// ---- ComputeBuffer ----

// A count or stride the buffer refuses (negative) leaves the object without a record.
void ICall_VorelEngine_ComputeBuffer_InitBuffer(MonoObject* buf, int32_t count, int32_t stride, int32_t type)
{
    CheckNotNullOrRaise(buf);
    ComputeBuffer* record = new ComputeBuffer();
    if (!record->Create(count, stride, uint32_t(type)))
    {
        delete record;
        record = nullptr;
    }
    *GetPointerWrapperSlot(buf) = record;
}

// Also the finalizer's call: off the main thread the release is queued for it.
void ICall_VorelEngine_ComputeBuffer_DestroyBuffer(MonoObject* buf)
{
    if (!buf)
        return;
    void* record = *GetPointerWrapperSlot(buf);
    *GetPointerWrapperSlot(buf) = nullptr;
    if (!record)
        return;
    if (Thread::CurrentThreadIsMainThread())
        ReleaseBuffer(record);
    else
        PushDeferredRelease(&ReleaseBuffer, record);
}

int32_t ICall_VorelEngine_ComputeBuffer_get_count(MonoObject* self) { return BufferOrThrow(self).GetCount(); }

int32_t ICall_VorelEngine_ComputeBuffer_get_stride(MonoObject* self) { return BufferOrThrow(self).GetStride(); }

void ICall_VorelEngine_ComputeBuffer_InternalSetData(MonoObject* self, MonoObject* array, int32_t elementSize)
{
    MonoArray* data = reinterpret_cast<MonoArray*>(array); // a System.Array argument is an array or null
    ComputeBuffer& buffer = BufferOrThrow(self);
    const size_t bytes = ArrayByteCount(data, elementSize);
    buffer.SetData(bytes ? GetScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(data), 0, 1) : nullptr, bytes);
}

void ICall_VorelEngine_ComputeBuffer_InternalGetData(MonoObject* self, MonoObject* array, int32_t elementSize)
{
    MonoArray* data = reinterpret_cast<MonoArray*>(array); // a System.Array argument is an array or null
    ComputeBuffer& buffer = BufferOrThrow(self);
    const size_t bytes = ArrayByteCount(data, elementSize);
    buffer.GetData(bytes ? GetScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(data), 0, 1) : nullptr, bytes);
}

void ICall_VorelEngine_ComputeBuffer_CopyCount(MonoObject* src, MonoObject* dst, int32_t dstOffset)
{
    ComputeBuffer::CopyCount(GetWrappedNative<ComputeBuffer>(src), GetWrappedNative<ComputeBuffer>(dst), uint32_t(dstOffset));
}
