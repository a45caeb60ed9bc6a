#pragma once

// The stored layout of a class as one 32-bit value: zlib's CRC-32 of the canonical text of its type
// tree. The text has one line per node in walk order, indented two spaces per depth:
// "<type> <name> size=<byteSize> flags=0x<metaFlags> version=<version>[ array]". It names nothing
// of the machine or the build, so equal layouts give equal hashes everywhere. Tools only.

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cstdint>
#include <string>

std::string TypeTreeCanonicalText(const TypeTree& tree);
uint32_t TypeTreeHash(const TypeTree& tree);
