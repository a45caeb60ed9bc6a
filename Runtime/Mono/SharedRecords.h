#pragma once

// The native side of the shared-record catalogue (ScriptAPI/Runtime/SharedRecords.cs): value
// records that cross internal calls with the same layout on both sides. Each must be trivially
// copyable; the generated prototypes assert it and ScriptingTests compares the field offsets.
// The binding issues add their records here, beside their catalogue rows.
