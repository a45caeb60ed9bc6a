#pragma once

// Textures a description builds from PNG images, relative to the description like payloads:
//
//   object 3 Cubemap
//     faces = ["Sky/px.png", "Sky/nx.png", "Sky/py.png", "Sky/ny.png", "Sky/pz.png", "Sky/nz.png"]
//   object 4 Texture3D
//     slices = ["Fog/0.png", "Fog/1.png"]
//   object 5 Texture2D
//     image = ["Tiles/atlas.png", "RGBA32", "mipmaps"]
//   object 6 Sprite
//     m_RD.texture = (5)
//     create = [0, 0, 64, 64, 0.5, 0.5, 100, 1, 1, 0, 0, 0, 0]
//   object 7 Texture2D
//     blank = "Alpha8 256x256"     a cleared Alpha8 image without mip maps (a dynamic font's)
//   object 8 Texture2D
//     falloff = "Alpha8 64"        a square Alpha8 image falling smoothly from 255 at the centre to 0
//                                  at the inscribed circle, one level (the lights' default cookie)
//
// A cubemap takes six equal square faces with power-of-two sides in the order +X, -X, +Y, -Y, +Z,
// -Z and gets a mip chain; a volume takes equal-sized slices (a power-of-two count and sides, up
// to 1024) and no chain. Both are ARGB32, the PNG decoder's format. A Texture2D takes one PNG or
// JPEG file, optionally a stored format (Alpha8, RGB24, RGBA32, ARGB32; the decoder's by default)
// and "mipmaps" for a chain; its settings (m_TextureSettings, m_IsReadable, m_ColorSpace) are
// ordinary assignments. A Sprite is created on the Texture2D its m_RD.texture names, from
// [x, y, width, height, pivot x, pivot y, pixels to units, extrude, tight 0/1, border l, b, r, t]. The image line must come before
// the object's other assignments that depend on the pixels. Tools only; main thread.

#include <functional>
#include <string>

class Object;

// Whether the assignment at the path of an object of the class names its images.
bool IsTextureImageAssignment(const std::string& className, const std::string& path);

// The assignment at the path: reads the listed PNG files through readFile (path relative to the description, bytes out, the
// reason out) and fills the texture with them. False with the reason: a list that is not a list
// of strings, a wrong face count, an unreadable or undecodable file, faces or slices of unequal or
// refused sizes.
bool ApplyTextureImages(Object& texture, const std::string& path, const std::string& valueText,
                        const std::function<bool(const std::string& path, std::string& bytes, std::string& error)>& readFile,
                        std::string& error);
