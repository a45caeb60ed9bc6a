#pragma once

// The Pillow-made fixtures of the image tests (made at build time by make_image_fixtures.py).

#include "Runtime/Textures/Texture2D.h"

#include <string>
#include <vector>

struct FixtureEntry
{
    std::string name, file;
    int width = 0, height = 0;
    std::string expectedFile; // "-" when there are no expected pixels
    int tolerance = 0;
};

std::vector<FixtureEntry> ReadFixtureManifest();
FixtureEntry FindFixture(const std::string& name);
std::vector<uint8_t> ReadFixture(const std::string& file);
Texture2D* NewFixtureTexture();
