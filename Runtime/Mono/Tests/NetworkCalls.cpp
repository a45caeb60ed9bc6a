// Test calls of the networking script tests: the count of the script API's ping records.

#include "Runtime/ScriptBindings/NetworkScriptBridge.h"

#include "ICallPrototypes.gen.h"

int32_t ICall_VorelTests_NetworkCalls_LivePingRecords() { return GetLivePingRecordCountForTests(); }
