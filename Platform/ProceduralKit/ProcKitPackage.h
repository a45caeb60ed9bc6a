#pragma once
// The kit's package format: prototypes with their inputs and generated outputs, written by
// ProcKitWritePackage and read back by ProcKitReadPackage, which bounds every count and length by
// the bytes it is given and refuses a damaged package.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum ProcKitInputType : uint32_t
{
    kProcKitFloat1 = 0, kProcKitFloat2 = 1, kProcKitFloat3 = 2, kProcKitFloat4 = 3,
    kProcKitInt1 = 4, kProcKitImage = 5, kProcKitString = 6, kProcKitFont = 7,
    kProcKitInt2 = 8, kProcKitInt3 = 9, kProcKitInt4 = 10,
};

enum ProcKitGeneratorKind : uint32_t
{
    kProcKitUniform = 0,   // colour
    kProcKitChecker = 1,   // colour a, colour b, tiles per side
    kProcKitGradient = 2,  // colour at the left edge, colour at the right edge
    kProcKitNoise = 3,     // colour low, colour high, cells per side; seeded and animated
    kProcKitImagePass = 4, // the image input named by parameter 0
    kProcKitGeneratorCount = 5,
};

// A generator parameter is a constant or the value of an input of the same prototype.
struct ProcKitParam
{
    uint32_t fromInput = 0; // 0: constant; 1: input
    uint32_t inputIdentifier = 0;
    float constant[4] = {0, 0, 0, 0};
};

enum { kProcKitParamCount = 4 };

struct ProcKitInputInfo
{
    uint32_t identifier = 0;
    std::string name;
    uint32_t type = kProcKitFloat1;
    float defaultValue[4] = {0, 0, 0, 0};
    float minimum = 0;
    float maximum = 1;
};

struct ProcKitOutputInfo
{
    uint32_t uid = 0;
    uint32_t usage = 0;
    uint32_t generator = kProcKitUniform;
    ProcKitParam params[kProcKitParamCount];
};

struct ProcKitPrototype
{
    std::string name;
    std::vector<ProcKitInputInfo> inputs;
    std::vector<ProcKitOutputInfo> outputs;

    const ProcKitInputInfo* FindInput(uint32_t identifier) const;
    const ProcKitInputInfo* FindInputByName(const char* inputName) const;
};

struct ProcKitPackage
{
    std::vector<ProcKitPrototype> prototypes;
};

// Every prototype carries these inputs ("$outputsize" is log2 width and height).
extern const char* const kProcKitOutputSizeName;
extern const char* const kProcKitRandomSeedName;
extern const char* const kProcKitTimeName;

std::vector<uint8_t> ProcKitWritePackage(const ProcKitPackage& package);
// Returns 0 and fills out, or a non-zero code for a damaged or inconsistent package.
int ProcKitReadPackage(const uint8_t* bytes, size_t size, ProcKitPackage& out);

// Bounded little-endian reading and writing shared by the package and the linked binary.
class ProcKitReader
{
public:
    ProcKitReader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    bool U32(uint32_t& v);
    bool F32(float& v);
    bool String(std::string& s);
    // A count of records of at least minRecordBytes each that the remaining bytes can hold.
    bool Count(uint32_t& n, size_t minRecordBytes);
    bool AtEnd() const { return m_Offset == m_Size; }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Offset = 0;
};

class ProcKitWriter
{
public:
    void U32(uint32_t v);
    void F32(float v);
    void String(const std::string& s);
    std::vector<uint8_t> bytes;
};

// The identifiers of a package are shared by its prototypes, which are linked into one handle: an
// input identifier or an output UID used by two prototypes is refused, because the linker reports
// the rename of a colliding identifier by the identifier alone, and its caller could not tell
// whose input or output was renamed. 0 when every one is used once; else 1 and, with error, the
// identifier and the two prototypes named.
int ProcKitValidatePackageIdentifiers(const ProcKitPackage& package, std::string* error);

// Structural checks shared by the reader and the linker: known types and generators, unique
// identifiers, parameters naming inputs of the prototype, the three built-in inputs present.
int ProcKitValidatePrototype(const ProcKitPrototype& prototype);
