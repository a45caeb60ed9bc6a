#include "Tools/DataBuilder/TextureContent.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace TextureContentDetail
{
// ["a", "b"] into its strings; false for anything else.
bool ParseStringList(const std::string& text, std::vector<std::string>& out)
{
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && std::isspace((unsigned char)text[at]))
            ++at;
    };
    skipSpace();
    if (at >= text.size() || text[at++] != '[')
        return false;
    skipSpace();
    if (at < text.size() && text[at] == ']')
        return text.find_first_not_of(" \t", at + 1) == std::string::npos;
    for (;;)
    {
        skipSpace();
        if (at >= text.size() || text[at++] != '"')
            return false;
        std::string item;
        while (at < text.size() && text[at] != '"')
        {
            if (text[at] == '\\' && at + 1 < text.size())
                ++at;
            item += text[at++];
        }
        if (at++ >= text.size())
            return false;
        out.push_back(item);
        skipSpace();
        if (at < text.size() && text[at] == ',')
        {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] == ']')
            return text.find_first_not_of(" \t", at + 1) == std::string::npos;
        return false;
    }
}

struct TextureDeleter
{
    void operator()(Texture2D* texture) const { DeleteObjectLocked(texture); }
};

// The decoded images of the files, all of one size.
struct DecodedImages
{
    std::vector<std::unique_ptr<Texture2D, TextureDeleter>> textures;
    int width = 0, height = 0;

    bool Load(const std::vector<std::string>& paths,
              const std::function<bool(const std::string&, std::string&, std::string&)>& readFile, std::string& error)
    {
        for (const std::string& path : paths)
        {
            std::string bytes;
            if (!readFile(path, bytes, error))
                return false;
            textures.emplace_back(static_cast<Texture2D*>(
                Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault)));
            Texture2D* image = textures.back().get();
            if (!image || !LoadPNGIntoTexture(*image, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())))
            {
                error = "'" + path + "' is not a PNG image the engine can decode";
                return false;
            }
            if (textures.size() == 1)
            {
                width = image->GetDataWidth();
                height = image->GetDataHeight();
            }
            else if (image->GetDataWidth() != width || image->GetDataHeight() != height)
            {
                error = "'" + path + "' is " + std::to_string(image->GetDataWidth()) + " x " +
                        std::to_string(image->GetDataHeight()) + ", the first image " + std::to_string(width) + " x " +
                        std::to_string(height);
                return false;
            }
        }
        return true;
    }

    // Level 0 of image i converted into the destination's format.
    void CopyInto(size_t i, ImageReference& destination) const
    {
        ImageReference source;
        if (textures[i]->GetImageReference(&source, 0, 0))
            destination.BlitImage(source);
    }
};

bool IsPowerOfTwoSide(int side, int limit)
{
    return IsPowerOfTwo(side) && side <= limit;
}

bool FillCubemap(Cubemap& cube, const DecodedImages& images, std::string& error)
{
    if (images.width != images.height || !IsPowerOfTwoSide(images.width, Texture2D::kMaxTextureSide))
    {
        error = "cubemap faces must be square with a power-of-two side, not " + std::to_string(images.width) + " x " +
                std::to_string(images.height);
        return false;
    }
    if (!cube.InitTexture(images.width, images.width, kTexFormatARGB32, Texture2D::kMipmapMask, Cubemap::kFaceCount))
    {
        error = "the cubemap cannot be made at that size";
        return false;
    }
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
    {
        ImageReference level0;
        cube.GetImageReference(&level0, face, 0);
        images.CopyInto(size_t(face), level0);
    }
    cube.RebuildMipMap();
    return true;
}

bool FillVolume(Texture3D& volume, const DecodedImages& images, std::string& error)
{
    const int depth = int(images.textures.size());
    if (!IsPowerOfTwoSide(images.width, Texture3D::kMaxSide) || !IsPowerOfTwoSide(images.height, Texture3D::kMaxSide) ||
        !IsPowerOfTwoSide(depth, Texture3D::kMaxSide))
    {
        error = "volume slices need power-of-two sides and a power-of-two count up to 1024, not " +
                std::to_string(images.width) + " x " + std::to_string(images.height) + " x " + std::to_string(depth);
        return false;
    }
    if (!volume.InitTexture(images.width, images.height, depth, kTexFormatARGB32, false))
    {
        error = "the volume cannot be made at that size";
        return false;
    }
    const int rowBytes = images.width * 4;
    const size_t sliceBytes = size_t(rowBytes) * size_t(images.height);
    for (int z = 0; z < depth; ++z)
    {
        ImageReference slice(images.width, images.height, rowBytes, kTexFormatARGB32,
                             volume.GetImageData() + sliceBytes * size_t(z));
        images.CopyInto(size_t(z), slice);
    }
    return true;
}
// The stored formats a Texture2D image may be given.
bool ParseStoredFormat(const std::string& name, TextureFormat& format)
{
    static const struct
    {
        const char* name;
        TextureFormat format;
    } kFormats[] = {{"Alpha8", kTexFormatAlpha8}, {"RGB24", kTexFormatRGB24}, {"RGBA32", kTexFormatRGBA32},
                    {"ARGB32", kTexFormatARGB32}};
    for (const auto& f : kFormats)
        if (name == f.name)
        {
            format = f.format;
            return true;
        }
    return false;
}

bool IsJPEG(const std::string& bytes)
{
    return bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 && uint8_t(bytes[2]) == 0xFF;
}

bool IsPNG(const std::string& bytes)
{
    return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// ["file.png" or "file.jpg", optional stored format, optional "mipmaps"]: decoded by the engine's
// decoders, converted into the stored format, its chain built with CreateMipMap.
bool FillTexture2D(Texture2D& texture, const std::vector<std::string>& items,
                   const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                   std::string& error)
{
    bool mipMaps = false, formatGiven = false;
    TextureFormat format = kTexFormatARGB32;
    for (size_t i = 1; i < items.size(); ++i)
    {
        if (items[i] == "mipmaps")
            mipMaps = true;
        else if (!formatGiven && ParseStoredFormat(items[i], format))
            formatGiven = true;
        else
        {
            error = "'" + items[i] + "' is neither a stored format (Alpha8, RGB24, RGBA32, ARGB32) nor \"mipmaps\"";
            return false;
        }
    }
    std::string bytes;
    if (!readFile(items[0], bytes, error))
        return false;
    std::unique_ptr<Texture2D, TextureDeleter> decoded(
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault)));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const bool jpeg = IsJPEG(bytes);
    if (!(jpeg || IsPNG(bytes)) ||
        !(jpeg ? LoadJPGIntoTexture(*decoded, data, int(bytes.size())) : LoadPNGIntoTexture(*decoded, data, int(bytes.size()))))
    {
        error = "'" + items[0] + "' is not a PNG or JPEG image the engine can decode";
        return false;
    }
    if (!formatGiven)
        format = decoded->GetTextureFormat();
    const int width = decoded->GetDataWidth(), height = decoded->GetDataHeight();
    if (!texture.InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : 0, 1))
    {
        error = "the texture cannot be made at " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    ImageReference source, destination;
    if (!decoded->GetImageReference(&source, 0, 0) || !texture.GetImageReference(&destination, 0, 0))
    {
        error = "the decoded image cannot be converted";
        return false;
    }
    destination.BlitImage(source);
    texture.RebuildMipMap();
    return true;
}

// The numbers of a list: ["1", "2.5"] or [1, 2.5].
bool ParseNumberList(const std::string& text, std::vector<float>& out)
{
    std::string cleaned;
    for (char c : text)
        cleaned += (c == '"') ? ' ' : c;
    const size_t open = cleaned.find('['), close = cleaned.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        cleaned.find_first_not_of(" \t", close + 1) != std::string::npos)
        return false;
    const std::string body = cleaned.substr(open + 1, close - open - 1);
    size_t at = 0;
    while (at < body.size())
    {
        const size_t comma = body.find(',', at);
        const std::string item = body.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const float value = std::strtof(item.c_str(), &end);
        if (end == item.c_str() || std::string(end).find_first_not_of(" \t") != std::string::npos)
            return false;
        out.push_back(value);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return true;
}

// [x, y, width, height, pivot x, pivot y, pixels to units, extrude, tight (0/1), border l, b, r, t]
// on the texture the sprite's m_RD.texture names, through Sprite::Create.
bool CreateSprite(Sprite& sprite, const std::string& valueText, std::string& error)
{
    std::vector<float> v;
    if (!ParseNumberList(valueText, v) || v.size() != 13)
    {
        error = "a sprite is created from [x, y, width, height, pivot x, pivot y, pixels to units, extrude, tight, "
                "border left, bottom, right, top]";
        return false;
    }
    Texture2D* texture = sprite.GetRenderDataConst().texture;
    if (!texture)
    {
        error = "assign m_RD.texture to a Texture2D of the file before the create line";
        return false;
    }
    if (v[2] <= 0 || v[3] <= 0 || v[6] <= 0 || v[7] < 0)
    {
        error = "the rectangle, the pixels to units and the extrude must be positive";
        return false;
    }
    sprite.Create(texture, Rectf(v[0], v[1], v[2], v[3]), Vector2f(v[4], v[5]), v[6], unsigned(v[7]), v[8] != 0,
                  Vector4f(v[9], v[10], v[11], v[12]));
    return true;
}
// "Alpha8 <side>": a square one-level Alpha8 image whose texels fall smoothly from 255 at
// the centre to 0 at the inscribed circle and stay 0 outside it: with r the texel centre's distance
// from the image centre over half the side and t = max(0, 1 - r), the value is t * t * (3 - 2 * t).
// Lights use it as their default spot cookie.
bool FillRadialFalloff(Texture2D& texture, const std::string& valueText, std::string& error)
{
    int side = 0, used = -1;
    if (sscanf(valueText.c_str(), " \"Alpha8 %d\"%n", &side, &used) != 1 || used < 0 ||
        valueText.find_first_not_of(" \t", size_t(used)) != std::string::npos || side < 2 ||
        side > Texture2D::kMaxTextureSide)
    {
        error = "a falloff texture is \"Alpha8 <side>\" with a side from 2 to 10000";
        return false;
    }
    if (!texture.InitTexture(side, side, kTexFormatAlpha8, 0, 1))
    {
        error = "the falloff texture cannot be made";
        return false;
    }
    uint8_t* texels = texture.GetRawImageData();
    const double half = side * 0.5;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const double dx = (x + 0.5 - half) / half, dy = (y + 0.5 - half) / half;
            const double t = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
            texels[size_t(y) * size_t(side) + size_t(x)] = uint8_t(std::lround(255.0 * t * t * (3.0 - 2.0 * t)));
        }
    return true;
}

// "RGBA32 <side> <fill> <edge>", colours as eight hex digits RRGGBBAA: a square one-level RGBA32
// panel of the fill colour inside a one-texel border of the edge colour, its four corner texels
// clear. The built-in dialogs draw their boxes, buttons and windows with such panels, stretched
// over a border of a few texels.
bool FillPanel(Texture2D& texture, const std::string& valueText, std::string& error)
{
    int side = 0, used = -1;
    unsigned fill = 0, edge = 0;
    if (sscanf(valueText.c_str(), " \"RGBA32 %d %8x %8x\"%n", &side, &fill, &edge, &used) != 3 || used < 0 ||
        valueText.find_first_not_of(" \t", size_t(used)) != std::string::npos || side < 3 || side > 256)
    {
        error = "a panel texture is \"RGBA32 <side> <fill RRGGBBAA> <edge RRGGBBAA>\" with a side from 3 to 256";
        return false;
    }
    if (!texture.InitTexture(side, side, kTexFormatRGBA32, 0, 1))
    {
        error = "the panel texture cannot be made";
        return false;
    }
    uint8_t* texels = texture.GetRawImageData();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            const bool corner = (x == 0 || x == side - 1) && (y == 0 || y == side - 1);
            const unsigned colour = corner ? 0u : border ? edge : fill;
            uint8_t* t = texels + 4 * (size_t(y) * size_t(side) + size_t(x));
            t[0] = uint8_t(colour >> 24);
            t[1] = uint8_t(colour >> 16);
            t[2] = uint8_t(colour >> 8);
            t[3] = uint8_t(colour);
        }
    return true;
}

// "RGBA32 <side>": a square one-level RGBA32 warning sign: an amber triangle standing on the
// bottom row, its apex at the top centre, with a dark exclamation mark (a bar and a dot) on the
// vertical centre line; clear outside the triangle.
bool FillWarningSign(Texture2D& texture, const std::string& valueText, std::string& error)
{
    int side = 0, used = -1;
    if (sscanf(valueText.c_str(), " \"RGBA32 %d\"%n", &side, &used) != 1 || used < 0 ||
        valueText.find_first_not_of(" \t", size_t(used)) != std::string::npos || side < 8 || side > 256)
    {
        error = "a warning sign is \"RGBA32 <side>\" with a side from 8 to 256";
        return false;
    }
    if (!texture.InitTexture(side, side, kTexFormatRGBA32, 0, 1))
    {
        error = "the warning sign cannot be made";
        return false;
    }
    uint8_t* texels = texture.GetRawImageData();
    const double half = side * 0.5;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Rows are stored bottom up: height 0 at the base, 1 at the apex.
            const double height = (y + 0.5) / side, across = std::fabs(x + 0.5 - half) / half;
            uint8_t* t = texels + 4 * (size_t(y) * size_t(side) + size_t(x));
            if (across > 1.0 - height)
            {
                t[0] = t[1] = t[2] = t[3] = 0;
                continue;
            }
            const bool mark = across < 0.12 && ((height > 0.32 && height < 0.72) || (height > 0.12 && height < 0.24));
            const uint8_t amber[4] = {0xF2, 0xB1, 0x1E, 0xFF}, dark[4] = {0x26, 0x1E, 0x12, 0xFF};
            std::memcpy(t, mark ? dark : amber, 4);
        }
    return true;
}
} // namespace TextureContentDetail

using namespace TextureContentDetail;

bool IsTextureImageAssignment(const std::string& className, const std::string& path)
{
    return (className == "Cubemap" && path == "faces") || (className == "Texture3D" && path == "slices") ||
           (className == "Texture2D" &&
            (path == "image" || path == "blank" || path == "falloff" || path == "panel" || path == "warning")) ||
           (className == "Sprite" && path == "create");
}

bool ApplyTextureImages(Object& texture, const std::string& path, const std::string& valueText,
                        const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                        std::string& error)
{
    const size_t first = valueText.find_first_not_of(" \t");
    if (path == "falloff")
    {
        if (texture.GetClassID() != ClassID::Texture2D)
        {
            error = "only a Texture2D is made with a falloff";
            return false;
        }
        return FillRadialFalloff(static_cast<Texture2D&>(texture), valueText, error);
    }
    if (path == "panel" || path == "warning")
    {
        if (texture.GetClassID() != ClassID::Texture2D)
        {
            error = "only a Texture2D is made as a " + path;
            return false;
        }
        Texture2D& plain = static_cast<Texture2D&>(texture);
        return path == "panel" ? FillPanel(plain, valueText, error) : FillWarningSign(plain, valueText, error);
    }
    if (texture.GetClassID() == ClassID::Texture2D && first != std::string::npos && valueText[first] == '"')
    {
        // "Alpha8 <w>x<h>": a cleared one-level Alpha8 image (a dynamic font's texture).
        int width = 0, height = 0;
        char rest = 0;
        if (sscanf(valueText.c_str(), " \"Alpha8 %dx%d\"%c", &width, &height, &rest) != 2 || width < 1 ||
            height < 1 || width > Texture2D::kMaxTextureSide || height > Texture2D::kMaxTextureSide)
        {
            error = "a blank texture is \"Alpha8 <width>x<height>\" with sides from 1 to 10000";
            return false;
        }
        Texture2D& blank = static_cast<Texture2D&>(texture);
        if (!blank.InitTexture(width, height, kTexFormatAlpha8, 0, 1))
        {
            error = "the blank texture cannot be made";
            return false;
        }
        std::memset(blank.GetRawImageData(), 0, size_t(width) * size_t(height));
        return true;
    }
    if (Sprite* sprite = dynamic_cast<Sprite*>(&texture))
        return CreateSprite(*sprite, valueText, error);
    std::vector<std::string> paths;
    if (!ParseStringList(valueText, paths) || paths.empty())
    {
        error = "the images are a list of quoted PNG paths: [\"a.png\", ...]";
        return false;
    }
    if (dynamic_cast<Cubemap*>(&texture) && paths.size() != Cubemap::kFaceCount)
    {
        error = "a cubemap takes 6 faces (+X, -X, +Y, -Y, +Z, -Z), not " + std::to_string(paths.size());
        return false;
    }
    if (Texture2D* plain = dynamic_cast<Texture2D*>(&texture); plain && plain->GetClassID() == ClassID::Texture2D)
        return FillTexture2D(*plain, paths, readFile, error);
    DecodedImages images;
    if (!images.Load(paths, readFile, error))
        return false;
    if (Cubemap* cube = dynamic_cast<Cubemap*>(&texture))
        return FillCubemap(*cube, images, error);
    if (Texture3D* volume = dynamic_cast<Texture3D*>(&texture))
        return FillVolume(*volume, images, error);
    error = "only a Cubemap or a Texture3D is made from images";
    return false;
}
