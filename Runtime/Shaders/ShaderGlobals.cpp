#include "Runtime/Shaders/ShaderGlobals.h"

std::string g_CurrentShaderName;
int g_GlobalMaximumLOD = 2147483647;
