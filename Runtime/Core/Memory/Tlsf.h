#pragma once

// Two-level segregated fit allocator over one caller-owned region: constant-time allocation and
// release of blocks of up to 1 GB, with 8-byte granularity and 32 second-level lists per power of
// two. The control block lives at the start of the region. Not thread-safe: the owner locks.

#include <cstddef>

struct TlsfPool;

namespace Tlsf
{
// Bytes of the control block plus the first block's size word and the zero-size end sentinel.
size_t PoolOverhead();
// The region sizes a pool accepts.
size_t MinPoolBytes();
size_t MaxPoolBytes();
// Largest block payload a pool hands out (exclusive).
const size_t kMaxBlockSize = size_t(1) << 30;
}

// Builds a pool over the region (8-byte aligned); the whole space becomes one free block. Out of
// bounds prints the accepted range to standard output and returns null.
TlsfPool* tlsf_create(void* region, size_t bytes);
void* tlsf_malloc(TlsfPool* pool, size_t size);
void tlsf_free(TlsfPool* pool, void* block);
// Size 0 frees and returns null; a null block allocates. On failure the old block is untouched.
void* tlsf_realloc(TlsfPool* pool, void* block, size_t size);
// The payload size of a block (at least the size asked for).
size_t tlsf_block_size(const void* block);
// 0 when the lists, bitmaps and physical blocks agree; otherwise minus the number of faults.
int tlsf_check(TlsfPool* pool);

// Called for every physical block in address order: payload, payload size, whether it is used.
typedef void (*TlsfWalker)(void* payload, size_t size, bool used, void* user);
void tlsf_walk_pool(TlsfPool* pool, TlsfWalker walker, void* user);
// The walker used when none is given: prints one line per block.
void tlsf_default_walker(void* payload, size_t size, bool used, void* user);
