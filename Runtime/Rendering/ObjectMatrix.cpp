#include "Runtime/Rendering/ObjectMatrix.h"

#include "Runtime/GfxDevice/GfxDevice.h"

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix.m_Data, transformType);
}
