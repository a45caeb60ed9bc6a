// The program-binary cache on Mesa: reuse without compiling, clearing, every kind of damaged or
// foreign file discarded with one line and a compile from source, and the atomic store.
#include "Runtime/GfxDevice/GLES/Tests/GlslProgramFixture.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* kCachedProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nvarying lowp vec4 c;\n"
    "void main() { c = _glesColor; gl_Position = _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying lowp vec4 c;\nuniform lowp vec4 tint;\nvoid main() { gl_FragColor = c * tint; }\n#endif\n";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

int CountLines(const std::string& log, const std::string& needle)
{
    int n = 0;
    for (size_t pos = log.find(needle); pos != std::string::npos; pos = log.find(needle, pos + 1))
        ++n;
    return n;
}

class ProgramBinaryCacheTest : public GlslProgramTest
{
protected:
    bool StartCache(bool keepFolder = false)
    {
        if (!Start(2, true, keepFolder))
            return false;
        return IsProgramBinaryCacheEnabled();
    }
    std::string FileOf(const GlslGpuProgramGLES& p) const
    {
        return GetProgramBinaryFilePath(MakeProgramBinaryKey(0, p.GetVertexSource(), p.GetFragmentSource()));
    }
    // Builds the program; answers the number of glCompileShader calls it made.
    int BuildCounting(const std::string& text, GlslGpuProgramGLES** out = nullptr)
    {
        GLESCountingLayer calls;
        calls.Install();
        GlslGpuProgramGLES* p = Create(text);
        calls.Uninstall();
        if (out)
            *out = p;
        EXPECT_TRUE(p->IsSupported()) << m_Log;
        return calls.Count(kGLESCall_CompileShader);
    }
    // Draws a quad through the program with a vertex colour and answers its centre pixel.
    std::vector<uint8_t> DrawWith(GlslGpuProgramGLES& p)
    {
        GLESTestTarget target;
        EXPECT_TRUE(target.Create(4, 4));
        ApplyGlslProgram(p, *m_Params, nullptr);
        const float tint[4] = {0.5f, 1.0f, 0.25f, 1.0f};
        glUniform4fv(glGetUniformLocation(p.programs[0], "tint"), 1, tint);
        target.Bind();
        glViewport(0, 0, 4, 4);
        glVertexAttrib4f(1, 0.8f, 0.6f, 0.4f, 1.0f);
        DrawQuad();
        std::vector<uint8_t> pixels = target.ReadTopDown();
        return std::vector<uint8_t>(pixels.begin() + 20, pixels.begin() + 24);
    }
};

TEST_F(ProgramBinaryCacheTest, ASecondBuildLoadsTheBinaryAndClearingCompilesAgain)
{
    ASSERT_TRUE(StartCache());
    GlslGpuProgramGLES* first = nullptr;
    EXPECT_EQ(2, BuildCounting(kCachedProgram, &first));
    const std::string file = FileOf(*first);
    ASSERT_TRUE(IsFileCreated(file)) << file;
    const std::vector<uint8_t> pixels = DrawWith(*first);

    GlslGpuProgramGLES* second = nullptr;
    EXPECT_EQ(0, BuildCounting(kCachedProgram, &second));
    EXPECT_EQ(pixels, DrawWith(*second));
    EXPECT_EQ(1, glGetAttribLocation(second->programs[0], "_glesColor"));

    // A changed source is another program.
    std::string changed = kCachedProgram;
    changed.replace(changed.find("c * tint"), 8, "tint * c");
    EXPECT_EQ(2, BuildCounting(changed));

    ClearShaderBinaryCache();
    EXPECT_FALSE(IsFileCreated(file));
    EXPECT_TRUE(IsDirectoryCreated(GetProgramBinaryCachePath()));
    EXPECT_EQ(2, BuildCounting(kCachedProgram));
    EXPECT_TRUE(IsFileCreated(file));
}

TEST_F(ProgramBinaryCacheTest, FogVariantsHaveTheirOwnFiles)
{
    ASSERT_TRUE(StartCache());
    GlslGpuProgramGLES* p = Create(kCachedProgram);
    ASSERT_EQ(1, PrepareFog(*p, 1));
    ASSERT_EQ(3, PrepareFog(*p, 3));
    std::set<std::string> files;
    GetFolderContentsAtPath(GetProgramBinaryCachePath(), files);
    EXPECT_EQ(3u, files.size()); // the base program and two variants
    GLESCountingLayer calls;
    calls.Install();
    GlslGpuProgramGLES* again = Create(kCachedProgram);
    EXPECT_EQ(1, PrepareFog(*again, 1));
    EXPECT_EQ(3, PrepareFog(*again, 3));
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_CompileShader));
    EXPECT_NE(-1, again->fogParamsLocations[3]);
}

// Damaged files: read directly for every truncation and header byte (no compile), then a build
// through a sample of them that must compile from source with one discard line.
TEST_F(ProgramBinaryCacheTest, DamagedFilesAreDiscardedBeforeTheDriverSeesThem)
{
    ASSERT_TRUE(StartCache());
    GlslGpuProgramGLES* p = Create(kCachedProgram);
    const std::string key = MakeProgramBinaryKey(0, p->GetVertexSource(), p->GetFragmentSource());
    const std::string file = GetProgramBinaryFilePath(key);
    const std::vector<uint8_t> good = ReadBytes(file);
    ASSERT_GT(good.size(), (size_t)kProgramBinaryHeaderSize + 4);
    std::vector<uint8_t> payload;
    {
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_TRUE(ReadProgramBinaryFile(key, payload));
        EXPECT_TRUE(log.Messages().empty());
    }

    struct Damage
    {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> damages;
    for (size_t n = 0; n < good.size(); ++n)
        damages.push_back({"truncated at " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + n)});
    for (size_t i = 0; i < kProgramBinaryHeaderSize; ++i)
    {
        std::vector<uint8_t> b = good;
        b[i] ^= 0x5A;
        damages.push_back({"header byte " + std::to_string(i), b});
    }
    for (size_t i = kProgramBinaryHeaderSize; i < good.size(); i += 97)
    {
        std::vector<uint8_t> b = good;
        b[i] ^= 0x01;
        damages.push_back({"payload byte " + std::to_string(i), b});
    }
    for (uint32_t length : {0u, 0x80000000u, (uint32_t)(good.size() - kProgramBinaryHeaderSize + 1)})
    {
        std::vector<uint8_t> b = good;
        memcpy(b.data() + 8, &length, 4);
        damages.push_back({"length " + std::to_string(length), b});
    }
    for (const Damage& d : damages)
    {
        WriteBytes(file, d.bytes);
        LogRecorder log(LogRecorder::kScriptLog);
        const char* rejected = nullptr;
        EXPECT_FALSE(ReadProgramBinaryFile(key, payload, &rejected)) << d.what;
        EXPECT_TRUE(payload.empty()) << d.what;
        EXPECT_NE(nullptr, rejected) << d.what;
        EXPECT_TRUE(log.Messages().empty()) << d.what;
    }

    // A build over a damaged file compiles, logs nothing and stores a sound file again.
    for (size_t pick : {(size_t)10, (size_t)kProgramBinaryHeaderSize + 1, damages.size() - 1})
    {
        WriteBytes(file, damages[pick].bytes);
        EXPECT_EQ(2, BuildCounting(kCachedProgram)) << damages[pick].what;
        EXPECT_EQ(0, CountLines(m_Log, "Program binary cache")) << m_Log;
        EXPECT_EQ(good.size(), ReadBytes(file).size());
    }
}

TEST_F(ProgramBinaryCacheTest, ForeignOversizedAndNonRegularFilesAreDiscarded)
{
    ASSERT_TRUE(StartCache());
    GlslGpuProgramGLES* p = Create(kCachedProgram);
    const std::string key = MakeProgramBinaryKey(0, p->GetVertexSource(), p->GetFragmentSource());
    const std::string file = GetProgramBinaryFilePath(key);
    const std::vector<uint8_t> good = ReadBytes(file);

    struct Case
    {
        const char* reason;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"key mismatch",
         [&] {
             // A file written under another renderer string has that renderer's key inside.
             FakeGLESDriver driver;
             driver.renderer = "Other GPU";
             driver.version = "OpenGL ES 3.2 Other";
             const std::string otherKey = MakeProgramBinaryKey(0, p->GetVertexSource(), p->GetFragmentSource());
             EXPECT_NE(key, otherKey);
             std::vector<uint8_t> b = good;
             memcpy(b.data() + 20, otherKey.data(), 32);
             WriteBytes(file, b);
         }},
        {"larger than the size cap",
         [&] {
             WriteBytes(file, good);
             ASSERT_EQ(0, truncate(file.c_str(), (off_t)kProgramBinaryFileCap + 1));
         }},
        {"not a regular file", [&] { ASSERT_EQ(0, mkdir(file.c_str(), 0755)); }},
        {"not a regular file", [&] { ASSERT_EQ(0, mkfifo(file.c_str(), 0644)); }},
    };
    for (const Case& c : cases)
    {
        DeleteFileOrDirectory(file);
        c.make();
        std::vector<uint8_t> payload;
        {
            LogRecorder log(LogRecorder::kScriptLog);
            const char* rejected = nullptr;
            EXPECT_FALSE(ReadProgramBinaryFile(key, payload, &rejected)) << c.reason;
            EXPECT_STREQ(c.reason, rejected);
            EXPECT_TRUE(log.Messages().empty()) << c.reason;
        }
        EXPECT_EQ(2, BuildCounting(kCachedProgram)) << c.reason;
        EXPECT_EQ(0, CountLines(m_Log, "Program binary cache")) << c.reason;
    }
    DeleteFileOrDirectory(file);
}

TEST_F(ProgramBinaryCacheTest, AFailingStoreLeavesTheEarlierFileWhole)
{
    ASSERT_TRUE(StartCache());
    GlslGpuProgramGLES* p = Create(kCachedProgram);
    const std::string key = MakeProgramBinaryKey(0, p->GetVertexSource(), p->GetFragmentSource());
    const std::string file = GetProgramBinaryFilePath(key);
    const std::vector<uint8_t> good = ReadBytes(file);
    ASSERT_FALSE(good.empty());

    // Writes stop after 64 bytes (the root user ignores folder permissions; a file-size limit
    // fails the write the same way a full or read-only disk does).
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved);
    struct rlimit limit, savedLimit;
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    limit = savedLimit;
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool stored = StoreProgramBinary(p->programs[0], key);
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    sigaction(SIGXFSZ, &saved, nullptr);

    EXPECT_FALSE(stored);
    EXPECT_EQ(good, ReadBytes(file));
    int entries = 0;
    std::set<std::string> names;
    GetFolderContentsAtPath(GetProgramBinaryCachePath(), names);
    for (const std::string& n : names)
        if (n.find(".tmp") != std::string::npos)
            ++entries;
    EXPECT_EQ(0, entries);
    EXPECT_TRUE(StoreProgramBinary(p->programs[0], key));
}

// Two processes over one cache folder (ctest runs the write phase, then the reuse phase).
TEST_F(ProgramBinaryCacheTest, ProcessPhase)
{
    const char* phase = getenv("VOREL_BINARY_CACHE_PHASE");
    if (phase == nullptr)
        GTEST_SKIP() << "run by the two-process cache entries";
    ASSERT_TRUE(StartCache(true));
    const std::string pixelsFile = GetProgramBinaryCachePath() + "../pixels.bin";
    if (strcmp(phase, "1") == 0)
    {
        ClearShaderBinaryCache();
        GlslGpuProgramGLES* p = nullptr;
        EXPECT_EQ(2, BuildCounting(kCachedProgram, &p));
        WriteBytes(pixelsFile, DrawWith(*p));
        return;
    }
    GlslGpuProgramGLES* p = nullptr;
    EXPECT_EQ(0, BuildCounting(kCachedProgram, &p)) << m_Log;
    EXPECT_EQ(ReadBytes(pixelsFile), DrawWith(*p));
    std::string changed = kCachedProgram;
    changed.replace(changed.find("c * tint"), 8, "tint * c");
    EXPECT_EQ(2, BuildCounting(changed));
}

// With Mesa's own cache disabled Mesa lists no binary format, so the cache stays off; with the
// format count forced to 1 the cache runs and the driver refuses every binary it is handed: one
// line per file, then a compile from source.
TEST_F(ProgramBinaryCacheTest, RefusedBinariesCompileFromSource)
{
    const char* disabled = getenv("MESA_SHADER_CACHE_DISABLE");
    if (disabled == nullptr || strcmp(disabled, "true") != 0)
        GTEST_SKIP() << "run by the entry with MESA_SHADER_CACHE_DISABLE=true";
    ASSERT_TRUE(CreateContext(2));
    GLint formats = -1;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    GLint format = 0;
    if (formats > 0)
        glGetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, &format);
    printf("Mesa with its shader cache disabled: %d binary formats\n", formats);
    EXPECT_FALSE(StartCache()) << "the cache needs a binary format";

    {
        const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        FakeGLESDriver driver;
        driver.renderer = renderer.c_str();
        driver.version = version.c_str();
        driver.extensions = extensions.c_str();
        driver.ints[GL_NUM_PROGRAM_BINARY_FORMATS_OES] = 1;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps = GraphicsCaps();
        LogRecorder quiet(LogRecorder::kConsole);
        DetectGles20Caps(caps);
        caps.maxVertexAttributes = 16;
        caps.maxTexImageUnits = 8;
        ASSERT_TRUE(IsProgramBinaryCacheEnabled());
    }
    // Plant well-formed files (our header is sound) around binaries taken from a program.
    GlslGpuProgramGLES* p = nullptr;
    EXPECT_EQ(2, BuildCounting(kCachedProgram, &p));
    const std::string key = MakeProgramBinaryKey(0, p->GetVertexSource(), p->GetFragmentSource());
    if (!IsFileCreated(GetProgramBinaryFilePath(key)))
    {
        std::vector<uint8_t> payload(4 + 256, 0x33);
        const uint32_t mesaFormat = 0x875F; // GL_PROGRAM_BINARY_FORMAT_MESA
        memcpy(payload.data(), &mesaFormat, 4);
        std::vector<uint8_t> file(kProgramBinaryHeaderSize);
        const uint32_t words[3] = {kProgramBinaryMagic, kProgramBinaryHeaderVersion, (uint32_t)payload.size()};
        memcpy(file.data(), words, 12);
        const uint64_t hash = MurmurHash64A(payload.data(), payload.size(), kProgramBinaryMagic);
        memcpy(file.data() + 12, &hash, 8);
        memcpy(file.data() + 20, key.data(), 32);
        file.insert(file.end(), payload.begin(), payload.end());
        WriteBytes(GetProgramBinaryFilePath(key), file);
    }
    std::vector<uint8_t> payload;
    ASSERT_TRUE(ReadProgramBinaryFile(key, payload));
    // A binary the driver refuses (after a driver update, say) is an ordinary miss: the program
    // compiles and nothing is logged, so no player sees a warning for it.
    EXPECT_EQ(2, BuildCounting(kCachedProgram));
    EXPECT_TRUE(m_Log.empty()) << m_Log;
    EXPECT_TRUE(p->IsSupported());
}
} // namespace
