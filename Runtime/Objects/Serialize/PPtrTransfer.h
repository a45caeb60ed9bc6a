#pragma once

// The transfer routines of object references (PPtr) for the binary, remap and type-tree visitors.
// In files (transfer flag 0x1) a reference is the pair (m_FileID, m_PathID), converted through
// the persistent manager (or the writer's mapper); elsewhere it is (instance ID, 0).

#include <cstdint>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;

// Reads the pair and returns the instance ID it names (0 for the empty reference).
int32_t PPtrTransferRead(BinaryReadTransfer& transfer);
void PPtrTransferWrite(int32_t instanceID, BinaryWriteTransfer& transfer);
// The ID the reference holds after the visit: the functor's answer when the visitor writes back.
int32_t PPtrTransferRemap(int32_t instanceID, PPtrRemapTransfer& transfer);
// Declared with the type-tree visitor: PPtrTransferTypeTree (TypeTreeTransfer.h).
