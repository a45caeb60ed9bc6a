#pragma once

// What the script calls of shaders and materials share with the immediate draws of later script
// bindings. Main thread only.

class Shader;
class ChannelAssigns;

// The pass a script made current last: the shader of the material whose SetPass succeeded (by
// instance ID, so a destroyed shader reads as none) and the channel assignments that pass gave.
struct ScriptPassState
{
    int shaderInstanceID = 0;
    const ChannelAssigns* channels = nullptr;
};

ScriptPassState& GetScriptPassState();
// The shader of the last script SetPass, or null when none or destroyed.
Shader* GetScriptPassShader();
