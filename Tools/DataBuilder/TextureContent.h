#pragma once

// Textures a description builds from PNG images, relative to the description like payloads:
//
//   object 3 Cubemap
//     faces = ["Sky/px.png", "Sky/nx.png", "Sky/py.png", "Sky/ny.png", "Sky/pz.png", "Sky/nz.png"]
//   object 4 Texture3D
//     slices = ["Fog/0.png", "Fog/1.png"]
//   object 5 Texture2D
//     blank = "Alpha8 256x256"     a cleared Alpha8 image without mip maps
//
// A cubemap takes six equal square faces with power-of-two sides in the order +X, -X, +Y, -Y, +Z,
// -Z and gets a mip chain; a volume takes equal-sized slices (a power-of-two count and sides, up
// to 1024) and no chain. Both are ARGB32, the PNG decoder's format. The image line must come before
// the object's other assignments that depend on the pixels. Tools only; main thread.

#include <functional>
#include <string>

class Object;

// Whether the assignment at the path of an object of the class names its images.
bool IsTextureImageAssignment(const std::string& className, const std::string& path);

// Reads the listed PNG files through readFile (path relative to the description, bytes out, the
// reason out) and fills the texture with them. False with the reason: a list that is not a list
// of strings, a wrong face count, an unreadable or undecodable file, faces or slices of unequal or
// refused sizes.
bool ApplyTextureImages(Object& texture, const std::string& valueText,
                        const std::function<bool(const std::string& path, std::string& bytes, std::string& error)>& readFile,
                        std::string& error);
