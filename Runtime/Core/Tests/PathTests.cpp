#include <gtest/gtest.h>

#include "Runtime/Core/Files/PathNames.h"

namespace
{
struct JoinCase
{
    const char* a;
    const char* b;
    const char* joined;
};

class AppendPathNameCases : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(AppendPathNameCases, JoinsWithOneSlash)
{
    EXPECT_EQ(GetParam().joined, AppendPathName(GetParam().a, GetParam().b));
}

INSTANTIATE_TEST_SUITE_P(Joins, AppendPathNameCases,
                         ::testing::Values(JoinCase{"a/", "/b", "a/b"}, JoinCase{"a", "b", "a/b"},
                                           JoinCase{"", "b", "b"}, JoinCase{"a", "", "a"},
                                           JoinCase{"a/", "b", "a/b"}, JoinCase{"a", "/b", "a/b"},
                                           JoinCase{"/", "/", "/"}, JoinCase{"", "", ""}));

// Columns: path, extension, path without extension, parent, last component.
struct PathPartsCase
{
    const char* path;
    const char* extension;
    const char* withoutExtension;
    const char* parent;
    const char* last;
};

class PathParts : public ::testing::TestWithParam<PathPartsCase>
{
};

TEST_P(PathParts, SplitsThePath)
{
    const PathPartsCase& c = GetParam();
    EXPECT_EQ(c.extension, GetPathNameExtension(c.path));
    EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path));
    EXPECT_EQ(c.parent, GetPathNameParent(c.path));
    EXPECT_EQ(c.last, GetLastPathNameComponent(c.path));
}

INSTANTIATE_TEST_SUITE_P(Paths, PathParts,
                         ::testing::Values(PathPartsCase{"dir.old/file", "", "dir.old/file", "dir.old", "file"},
                                           PathPartsCase{"x.tar.gz", "gz", "x.tar", "", "x.tar.gz"},
                                           PathPartsCase{"name.", "", "name", "", "name."},
                                           PathPartsCase{"a/b.txt", "txt", "a/b", "a", "b.txt"},
                                           PathPartsCase{"/abs/dir/", "", "/abs/dir/", "/abs/dir", ""},
                                           PathPartsCase{"plain", "", "plain", "", "plain"},
                                           PathPartsCase{"", "", "", "", ""}));

TEST(PathNames, AppendExtension)
{
    EXPECT_EQ("a/b.txt", AppendPathNameExtension("a/b", "txt"));
    EXPECT_EQ("a/b", AppendPathNameExtension("a/b", ""));
}

TEST(PathNames, SplitStringDropsEmptyPieces)
{
    const char text[] = "//a/bc///d/";
    EXPECT_EQ((std::vector<std::string>{"a", "bc", "d"}), SplitString(text, sizeof(text) - 1, '/'));
    // The length bounds the scan: "a/b" of "a/b/c".
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), SplitString("a/b/c", 3, '/'));
    EXPECT_TRUE(SplitString("", 0, '/').empty());
    EXPECT_TRUE(SplitString("///", 3, '/').empty());
}

TEST(PathNames, ParentComponentsAreWholeComponents)
{
    for (const char* climbs : {"..", "../a", "a/..", "a/../b", "a//../b", "/.."})
        EXPECT_TRUE(HasParentPathComponent(climbs)) << climbs;
    for (const char* stays : {"", "a", "a/b", "..a", "a..", "a/...", "a/..b/c", "./a"})
        EXPECT_FALSE(HasParentPathComponent(stays)) << stays;
}

struct InFolderCase
{
    const char* path;
    const char* folder;
    bool inside;
};

class PathInFolder : public ::testing::TestWithParam<InFolderCase>
{
};

TEST_P(PathInFolder, Decides)
{
    EXPECT_EQ(GetParam().inside, IsPathInFolder(GetParam().path, GetParam().folder))
        << GetParam().path << " in " << GetParam().folder;
}

INSTANTIATE_TEST_SUITE_P(Cases, PathInFolder,
                         ::testing::Values(InFolderCase{"Assets/Res/x", "assets/res", true},
                                           InFolderCase{"Assets/Resources2", "Assets/Resources", false},
                                           InFolderCase{"Assets/Resources", "Assets/Resources", true},
                                           InFolderCase{"Assets/Resources/a", "Assets/Resources/", true},
                                           InFolderCase{"anything", "", true},
                                           InFolderCase{"Assets", "Assets/Resources", false},
                                           // ".." and "." are resolved before comparing.
                                           InFolderCase{"Assets/../Secret/key", "Assets", false},
                                           InFolderCase{"Assets/Res/../../etc/passwd", "Assets/Res", false},
                                           InFolderCase{"Assets/Res/../Res/x", "Assets/Res", true},
                                           InFolderCase{"Assets/./Res//x", "Assets/Res", true},
                                           InFolderCase{"/data/../data/x", "/data", true},
                                           InFolderCase{"/../etc", "/etc", true},
                                           InFolderCase{"../Assets/x", "Assets", false},
                                           InFolderCase{"Other/x", "Assets/..", true}));
}
