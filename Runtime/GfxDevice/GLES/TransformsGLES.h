#pragma once

// Transforms of both GLES devices: world, view and projection matrices with the lazily derived
// world-view matrix, the object's scale correction and winding, viewport and scissor, and the
// built-in matrix uniforms a program reads, sent through its uniform value cache before a draw.
// The view, projection and view-projection matrices and the uniform-scale vector are the device
// base's built-in values. Main thread only; allocation-free.

#include "Runtime/Core/Math/Matrix4x4.h"

struct DeviceStateGLES20;
class BuiltinShaderParamValues;
class GpuProgramParameters;
struct UniformCacheGLES;

void SetWorldMatrixGLES(DeviceStateGLES20& state, const float* matrix);
// Also resets the world matrix to identity and recomputes the base's view-projection.
void SetViewMatrixGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const float* matrix);
// The view-projection is left as it is until the next view change.
void SetProjectionMatrixGLES(DeviceStateGLES20& state, BuiltinShaderParamValues& builtins, const float* matrix);
void GetWorldViewMatrixGLES(DeviceStateGLES20& state, const BuiltinShaderParamValues& builtins, Matrix4x4f& out);
// Normalization mode (1 uniform scale) and the object's mirroring; a mirroring change re-applies
// the front face.
void SetTransformFlagsGLES(DeviceStateGLES20& state, int normalization, bool backface);
// The base's uniform-scale vector: (0, 0, 0, inverse scale).
void SetInverseScaleGLES(BuiltinShaderParamValues& builtins, float inverseScale);

// Stores the rectangle; handing it to GL is the render-surface code's (it knows whether the
// current target is applied).
void SetViewportGLES(DeviceStateGLES20& state, int x, int y, int width, int height);
// Switches the scissor test on when it is not known to be on, and stores the rectangle.
void SetScissorRectGLES(DeviceStateGLES20& state, int x, int y, int width, int height);
// Switches the scissor test off when it is not known to be off.
void DisableScissorGLES(DeviceStateGLES20& state);
bool IsScissorEnabledGLES(const DeviceStateGLES20& state);

// Sends the built-in matrices and the scale vector the program's location table names, through
// the cache (an unchanged value makes no GL call).
void ApplyBuiltinMatricesGLES(DeviceStateGLES20& state, const BuiltinShaderParamValues& builtins,
                              const GpuProgramParameters& params, UniformCacheGLES& cache);

// The matrices of the built-in table, for the draw preparation and its tests.
// Scale correction: with normalization 1 the upper-left 3 x 3 is multiplied by the inverse scale.
void ScaleCorrectGLES(const DeviceStateGLES20& state, const BuiltinShaderParamValues& builtins, Matrix4x4f& m);
// The texture matrix of unit i after tex-gen (identity at or above the active unit count).
void ComputeTextureMatrixGLES(const DeviceStateGLES20& state, int unit, const Matrix4x4f& worldView,
                              Matrix4x4f& out);
