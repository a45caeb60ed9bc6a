#pragma once

// Merges consecutive draws of one pass: entries collected under one channel assignment and one
// renderer type are handed as a run to the renderer class that can merge them (mesh renderers:
// static or dynamic batches); what cannot be collected is drawn at once. One batcher lives for one
// run of a render loop and is empty after every flush. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

class BaseRenderer;
class ChannelAssigns;
class Renderer;

// One collected draw. Code that walks entries uses sizeof (BatchEntry): the record holds a pointer.
struct BatchEntry
{
    Matrix4x4f matrix;
    Renderer* renderer;
    int32_t subsetIndex;
    int32_t transformType;
};

class DrawBatcher
{
public:
    DrawBatcher();
    DrawBatcher(const DrawBatcher&) = delete;
    DrawBatcher& operator=(const DrawBatcher&) = delete;

    // Collects the draw, or draws it at once (flushing first when the pass or the type changes).
    // Whether a run collects is decided at its first draw: the device's tex-gen and projective
    // texture units are the pass's state, like the channels that name the pass.
    void Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns& channels, const Matrix4x4f& matrix,
             int transformType);
    // Draws what was collected and empties the batcher (the storage stays).
    void Flush();

    size_t GetEntryCount() const { return m_Entries.size(); }
    const BatchEntry* GetEntries() const { return m_Entries.data(); }

private:
    DynamicArray<BatchEntry> m_Entries;
    const ChannelAssigns* m_Channels;
    uint8_t m_RendererType;
    // Whether the run's draws are collected (false: each is drawn at once).
    bool m_Collectable;
};

// Draws a collected run of one renderer type whose class lives above this floor (particle
// systems): the class's module fills the row at start-up; a type without one is never collected.
typedef void (*BatchRunRenderer)(const BatchEntry* entries, size_t count, const ChannelAssigns& channels);
void SetBatchRunRenderer(int rendererType, BatchRunRenderer function);

// Whether dynamic batching is on (the build setting); answered by a query the player installs,
// false without one.
bool IsDynamicBatchingEnabled();
void SetDynamicBatchingQuery(bool (*query)());
