#pragma once

// The reference frame of the frame-cost measurement (a measuring tool, like the overdraw counting
// pass: it runs only when asked for). While installed, every draw of the world (the opaque,
// after-geometry and transparent categories) into the watched framebuffers is recorded: its
// vertex buffers, index buffer, transform, texture and cull state. DrawReferenceFrameGLES then
// draws the recorded draws again, front to back (nearest object origin first), into a target of
// its own with one plain program: the texture with linear fog computed per vertex, depth test and
// writes on, no blending. It waits for the GL work before and after and returns the time between,
// so a frame's cost can be set against the plain program drawing the same vertex buffers in the
// same run.
//
// Only draws from buffer objects are recorded (a client-memory array cannot be drawn again after
// the draw returns); the others are counted as skipped. The program must read its position from
// _glesVertex through glstate_matrix_mvp; texture coordinates come from _glesMultiTexCoord0 and
// the texture from _MainTex when the program has them. Every GL state the replay changes is put
// back; main thread only.

#include <cstdint>
#include <vector>

struct ReferenceFrameResult
{
    int64_t nanoseconds = 0;         // the replay, from its start to its GL work finished
    int64_t overheadNanoseconds = 0; // the whole call less its wait for the frame's own GL work
    int drawn = 0;
    int skipped = 0;         // world draws that could not be recorded
};

// Installs the recording under the GL table, watching the framebuffers given at the given size.
// Replaces a recording already installed. False (and nothing installed) when the reference target
// cannot be made.
bool InstallReferenceFrameGLES(const std::vector<unsigned>& framebuffers, int width, int height);
void UninstallReferenceFrameGLES();
bool IsReferenceFrameInstalledGLES();
// Draws the draws recorded since the last call, then forgets them.
ReferenceFrameResult DrawReferenceFrameGLES();
// The reference target after the last replay, bottom-up RGBA8 rows.
std::vector<uint8_t> ReadReferenceFrameGLES();
