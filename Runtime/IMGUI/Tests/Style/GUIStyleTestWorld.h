#pragma once

// The world of the GUI style tests and benchmarks: the object model with the texture, font, mesh
// and material classes, a built-in resources file holding the three GUI shaders and "Arial.ttf"
// (the DejaVu Sans bytes), the recording device with always-supported test programs; and the
// records of the meshes drawn through the device's dynamic buffer.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Textures/Image.h"

#include <string>
#include <vector>

class Font;
class GfxDeviceRecording;
class Texture2D;

struct DrawnMesh
{
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    Matrix4x4f clipMatrix;
    Matrix4x4f world;
    float Left() const;
    float Right() const;
    float Top() const;
    float Bottom() const;
};

bool StartGUIStyleWorld();
void StopGUIStyleWorld();
GfxDeviceRecording& GUIStyleTestDevice();
void InstallGUIStyleTestProgramFactory();
// The meshes drawn are appended here while it is set.
void SetDrawnMeshRecord(std::vector<DrawnMesh>* record);
std::string GUIDejaVuPath(const std::string& baseName);
std::vector<uint8_t> GUIReadFileBytes(const std::string& path);
// A dynamic font of the bytes at the size, its face opened, with FreeType's line spacing and ascent.
Font* MakeGUITestFont(const std::vector<uint8_t>& bytes, int fontSize);
// The same with a dynamic texture of its own (for drawing).
Font* MakeGUITestFontWithTexture(const std::vector<uint8_t>& bytes, int fontSize, Texture2D*& texture);
