#pragma once

// Readback helpers both GLES devices use: the bounds check of a readback rectangle and the copy of
// read RGBA8 rows into an image of another format or at an offset.

#include <cstdint>

class ImageReference;

// Whether the rectangle (x, y, width x height) of a target of targetWidth x targetHeight (0 when
// the size is unknown) fits at (destX, destY) into the image. Logs "ReadPixels: the rectangle ...
// does not fit the image or the render target" when it does not: nothing may be written then.
bool ReadbackRectangleFitsGLES(const ImageReference& image, int x, int y, int width, int height, int destX, int destY,
                               int targetWidth, int targetHeight);

// Writes width x height RGBA8 pixels (rows of width x 4 bytes, bottom first) into the image at
// (destX, destY), converting to the image's format with the blitter.
void BlitRGBA32IntoImageGLES(ImageReference& image, const uint8_t* rgba, int width, int height, int destX, int destY);
