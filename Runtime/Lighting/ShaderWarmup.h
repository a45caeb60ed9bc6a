#pragma once

// Draws a degenerate triangle with every variant of every loaded shader's passes, so that the
// driver compiles its programs before gameplay instead of at first use. Keywords and matrices are
// restored; the draws go to whatever target is active. Main thread only.

struct ShaderWarmupResult
{
    int shaders = 0;
    int combinations = 0;
    bool ran = false; // false when the dynamic buffer gave no chunk
};

// Prints "Shader warmup: <shaders> shaders <combinations> combinations <seconds>s".
ShaderWarmupResult WarmupAllShaders();
