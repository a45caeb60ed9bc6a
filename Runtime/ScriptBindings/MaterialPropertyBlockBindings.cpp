// Script calls of material property blocks. The script object owns one reference on its native
// block through its first field; a call on an object without a block raises
// NullReferenceException "GetRef". The finalizer's release runs on the main thread.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SerializedWrappers.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <algorithm>

namespace PropertyBlockBindingsDetail
{

MaterialPropertyBlock& BlockOrThrow(MonoObject* self)
{
    return *GetPointerWrapperRecordOrRaise<MaterialPropertyBlock>(self);
}

void ReleaseBlock(void* record)
{
    MaterialPropertyBlock* block = static_cast<MaterialPropertyBlock*>(record);
    if (block->Release())
        delete block;
}
}

using namespace PropertyBlockBindingsDetail;

void ICall_VorelEngine_MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    CheckNotNullOrRaise(self);
    MaterialPropertyBlock* previous = static_cast<MaterialPropertyBlock*>(*GetPointerWrapperSlot(self));
    *GetPointerWrapperSlot(self) = new MaterialPropertyBlock();
    if (previous)
        ReleaseBlock(previous);
}

// Also the finalizer's call: off the main thread the release is queued for it.
void ICall_VorelEngine_MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    if (!self)
        return;
    void* record = *GetPointerWrapperSlot(self);
    *GetPointerWrapperSlot(self) = nullptr;
    if (!record)
        return;
    if (Thread::CurrentThreadIsMainThread())
        ReleaseBlock(record);
    else
        PushDeferredRelease(&ReleaseBlock, record);
}

void ICall_VorelEngine_MaterialPropertyBlock_AddFloat(MonoObject* self, int32_t nameID, float value)
{
    BlockOrThrow(self).AddFloat(nameID, value);
}

void ICall_VorelEngine_MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int32_t nameID, Vector4f* value)
{
    BlockOrThrow(self).AddVector(nameID, &value->x);
}

void ICall_VorelEngine_MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int32_t nameID, ColorRGBA* value)
{
    BlockOrThrow(self).AddColor(nameID, &value->r);
}

void ICall_VorelEngine_MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int32_t nameID, ScriptingMatrix4x4* value)
{
    BlockOrThrow(self).AddMatrix(nameID, value->Data());
}

void ICall_VorelEngine_MaterialPropertyBlock_AddTexture(MonoObject* self, int32_t nameID, MonoObject* value)
{
    MaterialPropertyBlock& block = BlockOrThrow(self);
    Texture* texture = dynamic_cast<Texture*>(ScriptingObjectToObject(value));
    if (!texture)
    {
        WriteLogEntry("Invalid argument for AddTexture()", 0, "", __LINE__, kLogModeError);
        return;
    }
    block.AddTexture(nameID, texture->GetDimension(), texture->GetTextureID());
}

float ICall_VorelEngine_MaterialPropertyBlock_GetFloat(MonoObject* self, int32_t nameID)
{
    const float* value = BlockOrThrow(self).GetFloat(nameID);
    return value ? *value : 0.0f;
}

Vector4f ICall_VorelEngine_MaterialPropertyBlock_GetVector(MonoObject* self, int32_t nameID)
{
    const float* value = BlockOrThrow(self).GetVector(nameID);
    return value ? Vector4f(value[0], value[1], value[2], value[3]) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

ScriptingMatrix4x4 ICall_VorelEngine_MaterialPropertyBlock_GetMatrix(MonoObject* self, int32_t nameID)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* value = BlockOrThrow(self).GetMatrix(nameID);
    ScriptingMatrix4x4 result;
    std::copy(value ? value : kIdentity, (value ? value : kIdentity) + 16, result.Data());
    return result;
}

MonoObject* ICall_VorelEngine_MaterialPropertyBlock_GetTexture(MonoObject* self, int32_t nameID)
{
    const uint32_t id = BlockOrThrow(self).GetTexture(nameID);
    return id != 0 ? ObjectToManagedWrapper(TextureIDMap::Find(id)) : nullptr;
}

void ICall_VorelEngine_MaterialPropertyBlock_Clear(MonoObject* self) { BlockOrThrow(self).Clear(); }
