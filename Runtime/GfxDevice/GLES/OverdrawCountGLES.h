#pragma once

// The overdraw counting pass of the frame report (a measuring tool: it runs only while a report
// asks for it). While installed, every draw into the watched framebuffer is drawn a second time
// into a counting target of the same size: same vertex arrays, viewport, scissor, cull and depth
// state, but a program that adds 1/255 per fragment with additive blending, into the counter of
// the draw's OverdrawCategory. The counting targets share one depth buffer of their own, cleared
// with the watched framebuffer's depth, so a world drawn first hides the later draws behind it in
// the counts as in the picture. Per pixel and category the counter holds the fragments drawn
// (255 at most).
//
// What is copied from the real draw is its position transform: the draw's program must read
// glstate_matrix_mvp * _glesVertex. Draws whose program has no such uniform are not counted and
// are counted as such (uncountedDraws). Alpha-tested fragments count as drawn. Every GL state the
// counting draw changes is put back before the call returns; main thread only. While installed it
// also counts the frame's state-setting calls (OverdrawCountsGLES::stateChanges).

#include <cstdint>
#include <vector>

struct OverdrawCountsGLES
{
    // Fragments drawn per category, summed over the target.
    uint64_t fragments[5] = {};
    // Pixels the category touched at least once.
    uint64_t pixels[5] = {};
    int maxPerPixel[5] = {};
    int pixelCount = 0;
    int uncountedDraws = 0;
    // State-setting GL calls of the frame (program, texture, buffer, framebuffer and vertex array
    // bindings, vertex attribute arrays, enables, blend, depth, stencil, cull, masks, viewport and
    // scissor), the pass's own left out; uniform uploads are not state changes here.
    int stateChanges = 0;
};

// Installs the counting pass under the GL table, watching the framebuffers given (the targets of
// the frame) at the given size; the counters start at zero. Replaces a pass already installed.
// False (and nothing installed) when the counting targets cannot be made.
bool InstallOverdrawCountingGLES(const std::vector<unsigned>& framebuffers, int width, int height);
void UninstallOverdrawCountingGLES();
bool IsOverdrawCountingInstalledGLES();
// The counts since the install or the last reset (reads the counting targets back).
OverdrawCountsGLES ReadOverdrawCountsGLES();
// One category's counter, bottom-up rows, one byte a pixel.
std::vector<uint8_t> ReadOverdrawCounterGLES(int category);
// Other measuring GL work (the reference frame) is left out of the state-change count while
// paused; returns the previous setting.
bool SetOverdrawCountingPausedGLES(bool paused);
// Zeroes the counters (the depth buffer follows the watched framebuffer's clears).
void ResetOverdrawCountsGLES();
