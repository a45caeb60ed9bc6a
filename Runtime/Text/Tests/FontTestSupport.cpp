// Brings the object model up once for the font tests with the font and texture classes.

#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Platform/Host/HostDevice.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/RenderersRegistration.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace
{
void RegisterFontTestClasses()
{
    RegisterTextureClasses();
    RegisterFontClass();
    RegisterMeshClass();
    RegisterCameraClasses();
    RegisterRendererClasses();
    RegisterTextMeshClass();
}

// Also frees the objects class start-up made (the renderers' identity transform) before the
// object model goes.
class FontTestEnvironment : public ObjectModelTestEnvironment
{
public:
    FontTestEnvironment() : ObjectModelTestEnvironment(&RegisterFontTestClasses) {}
    void TearDown() override
    {
        std::vector<Object*> objects;
        FindObjectsOfClassID(ClassID::Object, &objects, false);
        for (Object* object : objects)
            DeleteObjectLocked(object);
        ObjectModelTestEnvironment::TearDown();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new FontTestEnvironment());
} // namespace

std::string DejaVuPath(const std::string& baseName)
{
    return std::string(VOREL_DEJAVU_FONT_DIR) + "/" + baseName + ".ttf";
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Font* MakeDynamicFont(const std::vector<uint8_t>& bytes, const std::vector<std::string>& names, int fontSize)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    // A byte copy: the element-wise conversion from unsigned char is a per-byte loop in the
    // unoptimised sanitizer build, most of the garbage-font test's time there.
    const char* data = reinterpret_cast<const char*>(bytes.data());
    font->GetFontData().assign(data, data + bytes.size());
    font->SetFontNamesField(names);
    font->SetFontSize(fontSize);
    font->LoadFaceFromFontData();
    return font;
}

void DestroyFont(Font* font)
{
    DeleteObjectLocked(font);
}

void SetSystemFontFoldersForTest(const std::vector<std::string>& folders)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.fontFolders = folders;
    HostDevice::Current().SetProfile(profile);
    DestroySystemFontMap();
}

std::string MakeTestFolder(const char* name)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorel-" + name + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

void RemoveTestFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    const std::string command = "rm -rf '" + folder + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", folder.c_str());
}

void CopyFileTo(const std::string& from, const std::string& to)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(from);
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
