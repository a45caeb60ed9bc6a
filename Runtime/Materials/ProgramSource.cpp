#include "Runtime/Materials/ProgramSource.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ProgramSource)
VOREL_IMPLEMENT_CLASS(ProgramSource, nullptr, nullptr, nullptr)
