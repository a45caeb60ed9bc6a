// The operations of the per-object property block: two flat arrays searched linearly. The value
// array grows to exactly the size needed, the record array by doubling; clearing keeps both.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

#include <cstring>

bool IsActiveColorSpaceLinear()
{
    return GetActiveColorSpace() == 1;
}

namespace PropertyBlockDetail
{
const char kShapeMismatch[] = "The material property is different from already stored property.";

MaterialPropertyBlock::Property* FindByName(std::vector<MaterialPropertyBlock::Property>& records, int32_t name)
{
    for (MaterialPropertyBlock::Property& p : records)
        if (p.nameIndex == name)
            return &p;
    return nullptr;
}
} // namespace PropertyBlockDetail

using namespace PropertyBlockDetail;

void MaterialPropertyBlock::AddProperty(int32_t name, const float* data, int rows, int cols, int arrayCount)
{
    const size_t offset = values.size();
    const size_t count = size_t(rows) * size_t(cols) * size_t(arrayCount);
    if (properties.size() == properties.capacity())
        properties.reserve(properties.empty() ? 1 : properties.size() * 2);
    properties.push_back(Property{name, uint8_t(rows), uint8_t(cols), uint16_t(arrayCount), int32_t(offset), 0});
    // Appended in place (no zero fill first): blocks rebuilt every frame add several values each.
    if (values.capacity() < offset + count)
        values.reserve(offset + count);
    values.insert(values.end(), data, data + count);
}

void MaterialPropertyBlock::AddFloat(int32_t name, float value)
{
    AddProperty(name, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddVector(int32_t name, const float* vector4)
{
    AddProperty(name, vector4, 1, 4, 1);
}

void MaterialPropertyBlock::AddColor(int32_t name, const float* color4)
{
    float c[4] = {color4[0], color4[1], color4[2], color4[3]};
    if (IsActiveColorSpaceLinear())
        for (int i = 0; i < 3; ++i)
            c[i] = GammaToLinearSpace(c[i]);
    AddProperty(name, c, 1, 4, 1);
}

void MaterialPropertyBlock::AddMatrix(int32_t name, const float* matrix16)
{
    AddProperty(name, matrix16, 4, 4, 1);
}

void MaterialPropertyBlock::AddTexture(int32_t name, int dimension, uint32_t textureID)
{
    float word;
    std::memcpy(&word, &textureID, 4);
    AddProperty(name, &word, 1, 1, 1);
    properties.back().texDim = uint8_t(dimension);
}

void MaterialPropertyBlock::ReplacePropertyTexture(int32_t name, int dimension, uint32_t textureID)
{
    Property* p = FindByName(properties, name);
    if (!p)
    {
        AddTexture(name, dimension, textureID);
        return;
    }
    if (p->rows != 1 || p->cols != 1 || p->arraySize != 1)
    {
        VOREL_ERROR(kShapeMismatch);
        return;
    }
    std::memcpy(&values[p->offset], &textureID, 4);
    p->texDim = uint8_t(dimension);
}

void MaterialPropertyBlock::ReplacePropertyVector(int32_t name, const float* vector4)
{
    Property* p = FindByName(properties, name);
    if (!p)
    {
        AddVector(name, vector4);
        return;
    }
    if (p->rows != 1 || p->cols != 4 || p->arraySize != 1)
    {
        VOREL_ERROR(kShapeMismatch);
        return;
    }
    std::memcpy(&values[p->offset], vector4, 4 * sizeof(float));
}

void MaterialPropertyBlock::ReplacePropertyFloat(int32_t name, float value)
{
    ReplacePartialFloatProperty(name, value, 1, 0);
}

void MaterialPropertyBlock::ReplacePartialFloatProperty(int32_t name, float value, int cols, int index)
{
    if (cols < 1 || cols > 4 || index < 0 || index >= cols)
        return;
    Property* p = FindByName(properties, name);
    if (!p)
    {
        float data[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        data[index] = value;
        AddProperty(name, data, 1, cols, 1);
        return;
    }
    if (p->rows != 1 || p->cols != cols || p->arraySize != 1)
    {
        VOREL_ERROR(kShapeMismatch);
        return;
    }
    values[p->offset + index] = value;
}

void MaterialPropertyBlock::ReplacePartialFloatColorProperty(int32_t name, float value, int cols, int index)
{
    if (IsActiveColorSpaceLinear())
        value = GammaToLinearSpace(value);
    ReplacePartialFloatProperty(name, value, cols, index);
}

const float* MaterialPropertyBlock::FindProperty(int32_t name, int rows, int cols) const
{
    for (const Property& p : properties)
        if (p.nameIndex == name && p.rows == rows && p.cols == cols)
            return values.data() + p.offset;
    return nullptr;
}

bool MaterialPropertyBlock::GetColor(int32_t name, float* outColor4) const
{
    const float* v = FindProperty(name, 1, 4);
    if (!v)
        return false;
    const bool linear = IsActiveColorSpaceLinear();
    for (int i = 0; i < 4; ++i)
        outColor4[i] = linear && i < 3 ? LinearToGammaSpace(v[i]) : v[i];
    return true;
}

uint32_t MaterialPropertyBlock::GetTexture(int32_t name) const
{
    for (const Property& p : properties)
        if (p.nameIndex == name && p.texDim != 0)
        {
            uint32_t id;
            std::memcpy(&id, &values[p.offset], 4);
            return id;
        }
    return 0;
}

void MaterialPropertyBlock::Retain()
{
    __atomic_add_fetch(&refCount, 1, __ATOMIC_SEQ_CST);
}

bool MaterialPropertyBlock::Release()
{
    return __atomic_sub_fetch(&refCount, 1, __ATOMIC_SEQ_CST) == 0;
}
