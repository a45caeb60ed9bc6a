#pragma once

// Sets an object's world matrix on the device together with its transform type (the scale kind
// the device derives its normal handling from). Main thread.

#include "Runtime/Core/Math/Matrix4x4.h"

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
