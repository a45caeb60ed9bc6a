// The system font list: the files of the font folders, what each file holds (the known-file table
// and FreeType, with fc-query as the reference), and the system font map over fixture folders.

#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Platform/Host/HostDevice.h"
#include "Runtime/Text/SystemFonts.h"

#include <cstdio>
#include <fstream>

namespace
{
const char* const kPackageFiles[] = {"DejaVuSans",     "DejaVuSans-Bold",  "DejaVuSansMono",
                                     "DejaVuSansMono-Bold", "DejaVuSerif", "DejaVuSerif-Bold"};

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

class SystemFontTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Folder = MakeTestFolder("systemfonts"); }
    void TearDown() override
    {
        RemoveTestFolder(m_Folder);
        SetSystemFontFoldersForTest(GetDefaultHostFontFolders());
    }
    std::string m_Folder;
};
} // namespace

TEST_F(SystemFontTest, FontFilesAreTheFourFontExtensionsInSortedOrder)
{
    for (const char* name : {"A.TTF", "b.ttc", "c.otf", "d.dfont", "e.ttf.bak", ".f.ttf", "g.txt"})
        Touch(m_Folder + "/" + name);
    const std::string other = MakeTestFolder("systemfonts2");
    Touch(other + "/0.ttf");
    SetSystemFontFoldersForTest({m_Folder, other + "/missing", other});
    const std::vector<std::string> expected = {m_Folder + "/A.TTF", m_Folder + "/b.ttc", m_Folder + "/c.otf",
                                               m_Folder + "/d.dfont", other + "/0.ttf"};
    EXPECT_EQ(GetSystemFontFiles(), expected);
    RemoveTestFolder(other);
}

TEST_F(SystemFontTest, FileInfoMatchesFcQueryAndTheKnownFileTable)
{
    for (const char* base : kPackageFiles)
    {
        const std::string path = DejaVuPath(base);
        const std::string reference =
            RunCommand(std::string(VOREL_FC_QUERY) + " -f '%{family[0]}|%{style[0]}\\n' '" + path + "'");
        // Opened with FreeType (a name the table does not hold).
        const std::string renamed = m_Folder + "/Renamed" + base + ".ttf";
        CopyFileTo(path, renamed);
        FontFileInfo opened;
        int faces = -1;
        ASSERT_TRUE(GetFontFileInfo(renamed, 0, opened, faces)) << base;
        EXPECT_EQ(faces, int(std::count(reference.begin(), reference.end(), '\n'))) << base;
        EXPECT_EQ(opened.family + "|" + opened.style + "\n", reference) << base;
        // The table's row gives the same without opening the file (the count stays untouched).
        FontFileInfo known;
        int untouched = -5;
        ASSERT_TRUE(GetFontFileInfo(path, 0, known, untouched)) << base;
        EXPECT_EQ(untouched, -5);
        EXPECT_EQ(known.family, opened.family);
        EXPECT_EQ(known.style, opened.style);
        EXPECT_EQ(known.styleFlags, opened.styleFlags) << base;
        EXPECT_EQ(known.faceFlags, opened.faceFlags) << base;
    }
    // Keys compare byte-wise: the table answers for its exact key, a name in other letter case is
    // opened (here the files hold the serif face).
    const std::string exact = m_Folder + "/DejaVuSans.ttf", lower = m_Folder + "/dejavusans.ttf";
    CopyFileTo(DejaVuPath("DejaVuSerif"), exact);
    CopyFileTo(DejaVuPath("DejaVuSerif"), lower);
    FontFileInfo info;
    int faces = 0;
    ASSERT_TRUE(GetFontFileInfo(exact, 0, info, faces));
    EXPECT_EQ(info.family, "DejaVu Sans");
    ASSERT_TRUE(GetFontFileInfo(lower, 0, info, faces));
    EXPECT_EQ(info.family, "DejaVu Serif");
    // An unreadable file is refused.
    Touch(m_Folder + "/junk.ttf");
    EXPECT_FALSE(GetFontFileInfo(m_Folder + "/junk.ttf", 0, info, faces));
}

TEST_F(SystemFontTest, SystemFontMapOverFixtureFolders)
{
    const std::string collection = m_Folder + "/pair.ttc";
    const std::string script = std::string(VOREL_PYTHON) + " " + VOREL_TEXT_TESTS_DIR + "/make_collection.py '" +
                               collection + "' '" + DejaVuPath("DejaVuSans") + "' '" + DejaVuPath("DejaVuSerif") + "'";
    ASSERT_EQ(system(script.c_str()), 0);
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files; // (source, file name)
        std::vector<std::pair<FontKey, std::pair<std::string, int>>> expected;
        size_t size;
    };
    const Case cases[] = {
        {"collection not in the table: every face", {{"", "pair.ttc"}},
         {{{"DejaVu Sans", 0}, {"pair.ttc", 0}}, {{"DejaVu Serif", 0}, {"pair.ttc", 1}}}, 2},
        {"collection in the table: face 0 only", {{"", "DejaVuSans.ttc"}},
         {{{"DejaVu Sans", 0}, {"DejaVuSans.ttc", 0}}}, 1},
        {"the first of two stays unless the second's style name is canonical",
         {{"DejaVuSans", "a.ttf"}, {"DejaVuSans", "b.ttf"}, {"DejaVuSans-Bold", "c.ttf"}, {"DejaVuSans-Bold", "d.ttf"}},
         {{{"DejaVu Sans", 0}, {"a.ttf", 0}}, {{"DejaVu Sans", 1}, {"d.ttf", 0}}}, 2},
        {"bold flags map to engine style 1, not FreeType's 2", {{"DejaVuSansMono-Bold", "m.ttf"}},
         {{{"DejaVu Sans Mono", 1}, {"m.ttf", 0}}}, 1},
    };
    for (const Case& c : cases)
    {
        const std::string folder = MakeTestFolder("fontmap");
        for (const auto& file : c.files)
            CopyFileTo(*file.first ? DejaVuPath(file.first) : collection, folder + "/" + file.second);
        SetSystemFontFoldersForTest({folder});
        const SystemFontMap& map = GetSystemFontMap();
        EXPECT_EQ(map.size(), c.size) << c.name;
        for (const auto& e : c.expected)
        {
            auto it = map.find(e.first);
            ASSERT_NE(it, map.end()) << c.name << " " << e.first.family << " " << e.first.style;
            EXPECT_EQ(it->second.path, folder + "/" + e.second.first) << c.name;
            EXPECT_EQ(it->second.faceIndex, e.second.second) << c.name;
        }
        RemoveTestFolder(folder);
    }
}

TEST_F(SystemFontTest, FallbackFamiliesAreThePackagesFamilies)
{
    EXPECT_EQ(GetFallbackFontNames(), (std::vector<std::string>{"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}));
}
