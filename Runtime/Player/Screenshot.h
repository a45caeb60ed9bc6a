#pragma once

// Screenshots requested by scripts. A request is only recorded; the platform layer takes it at the
// next present, on the main thread, from the frame's framebuffer (TakeScreenshot), and a writer
// thread encodes the image as a PNG into the Documents folder so the frame does not wait for it:
// the main thread only reads the pixels into memory the writer takes over as it is.
// With a super-size factor n >= 2 the listed cameras render n x n times with sub-pixel shifted
// projections and the tiles interleave into one image n times wider and higher.

#include <string>

class Image;

namespace Application
{
// Records the request; a request still pending is replaced (the last one before a present wins).
// The file lands in the Documents folder, also for a name with a leading slash; a name with a
// ".." component is refused. The factor is clamped to 0..16.
void CaptureScreenshot(const std::string& fileName, int superSize);
}

// True while a request waits for the next present.
bool IsScreenshotPending();
// Takes the pending screenshot from the bound framebuffer and hands it to the writer thread;
// nothing pending does nothing. Main thread, with the frame's framebuffer bound.
void TakeScreenshot();
// Joins the writer thread and frees the image memory it kept for the next capture (engine
// clean-up, before objects are destroyed).
void WaitForScreenshotWriter();
// Joins the writer thread only; the next capture of the same size reuses the last one's memory.
void JoinScreenshotWriter();
// Fills the player-loop row of the writer wait.
void RegisterScreenshotPlayerHooks();

// Result images larger than this on a side are refused (the largest texture side of the GL).
constexpr int kMaxScreenshotSide = 16384;

// Tests: while held, the writer thread waits before it encodes, so a test can see TakeScreenshot
// return before the file exists.
void SetScreenshotWriterHeld(bool held);
// The pending request's path and factor (empty and 0 without one).
std::string GetPendingScreenshotPath();
int GetPendingScreenshotSuperSize();
