#include "Runtime/Textures/Tests/Image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

std::vector<FixtureEntry> ReadFixtureManifest()
{
    std::vector<FixtureEntry> entries;
    std::ifstream in(std::string(VOREL_IMAGE_FIXTURE_DIR) + "/fixtures.txt");
    EXPECT_TRUE(in.good()) << "no fixture manifest in " << VOREL_IMAGE_FIXTURE_DIR;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        FixtureEntry e;
        if (fields >> e.name >> e.file >> e.width >> e.height >> e.expectedFile >> e.tolerance)
            entries.push_back(e);
    }
    return entries;
}

FixtureEntry FindFixture(const std::string& name)
{
    for (const FixtureEntry& e : ReadFixtureManifest())
        if (e.name == name)
            return e;
    ADD_FAILURE() << "no fixture " << name;
    return FixtureEntry();
}

std::vector<uint8_t> ReadFixture(const std::string& file)
{
    std::ifstream in(std::string(VOREL_IMAGE_FIXTURE_DIR) + "/" + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Texture2D* NewFixtureTexture()
{
    return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
}
