#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <time.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
std::vector<std::string> LoadCorpus()
{
    std::vector<std::string> corpus;
    for (const std::string dir : {VOREL_TINTSCRIPT_CORPUS_DIR, VOREL_TINTSCRIPT_PARSER_DIR})
    {
        if (DIR* d = opendir(dir.c_str()))
        {
            while (dirent* e = readdir(d))
            {
                const std::string name = e->d_name;
                if (name.size() > 7 && name.compare(name.size() - 7, 7, ".shader") == 0)
                {
                    std::ifstream in(dir + "/" + name, std::ios::binary);
                    std::ostringstream text;
                    text << in.rdbuf();
                    corpus.push_back(text.str());
                }
            }
            closedir(d);
        }
    }
    return corpus;
}

// The processor time this thread has used: a parse is timed by its own work, not by the time a
// loaded machine keeps the thread off the cores.
double ThreadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs one input; an input that takes more than a second of work counts as a hang.
void RunInput(const std::string& input)
{
    const double start = ThreadProcessorSeconds();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ASSERT_LT(ThreadProcessorSeconds() - start, 1.0) << "input of " << input.size() << " bytes";
}

class TintscriptFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        corpus = LoadCorpus();
        ASSERT_GE(corpus.size(), 2u);
    }
    std::vector<std::string> corpus;
    std::mt19937 random{2323};
};

TEST_F(TintscriptFuzz, TruncatedAtEveryByte)
{
    for (const std::string& text : corpus)
        for (size_t n = 0; n <= text.size(); ++n)
            RunInput(text.substr(0, n));
}

TEST_F(TintscriptFuzz, ByteFlipsAndSplicedTokens)
{
    const std::vector<std::string> tokens = {
        "/*", "*/", "\"", "#line 7\n", "#warning x", "#error", "[", "]", "{", "}", "\r", "\n\r", "Fog {", "Stencil {",
        "ColorMaterial", "Bind", "ZTest", "ColorMask", "SetTexture", "TexGen", "Program", std::string(1, '\0'),
        "\xC3", "\xFF", "-.", "2D", "previous alpha", "#line 99999999999999999999999",
        // Grammar-level pieces: blocks opened and closed, items with numbers far out of range.
        "Pass {", "SubShader {", "Category {", "Properties {", "Tags {", "BindChannels {", "Program \"vp\" {",
        "SubProgram \"gles \" {", "Vector 99999999999 [_X] 77", "ConstBuffer \"c\" -5", "SetTexture 0 [_T] 2D -1",
        "Bind \"normal\", color", "_P (\"p\", Range(0,1)) = 0.5", "combine texture * primary", "Blend One", "LOD -1e",
        "UsePass \"a/b\"", "GrabPass {", "Fallback Off", "Keywords {"};
    for (int round = 0; round < 80000; ++round)
    {
        std::string text = corpus[random() % corpus.size()];
        for (int e = 1 + random() % 8; e > 0; --e)
        {
            const size_t at = random() % (text.size() + 1);
            const unsigned kind = random() % 5;
            if (kind < 2 && at < text.size())
                text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
            else if (kind == 2 && at < text.size())
            {
                // A slice duplicated in place: repeated and deeper nested blocks.
                const size_t length = random() % (text.size() - at + 1);
                text.insert(at, text.substr(at, length));
            }
            else
                text.insert(at, tokens[random() % tokens.size()]);
        }
        RunInput(text);
    }
}

TEST_F(TintscriptFuzz, DuplicatedNestedAndLongRuns)
{
    for (const std::string& text : corpus)
    {
        RunInput(text + text + text);
        std::string nested;
        for (int i = 0; i < 3000; ++i)
            nested += "Category { /* ";
        RunInput(nested + text);
        RunInput(text.substr(0, text.size() / 2) + std::string(300000, 'x') + text.substr(text.size() / 2));
        RunInput(text.substr(0, text.size() / 2) + "\"" + std::string(300000, 'y') + "\"" + text.substr(text.size() / 2));
        RunInput(text.substr(0, text.size() / 2) + std::string(300000, '7') + text.substr(text.size() / 2));
        RunInput(text.substr(0, text.size() / 2) + "[" + std::string(300000, 'z') + "]");
    }
}
} // namespace
