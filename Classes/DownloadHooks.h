#pragma once

// Start-up registration of the download-related rows: the scripting runtime's neighbour rows for
// downloads (GetNativeWWW, WWWCallWhenDone; empty in builds without the managed runtime).
void RegisterDownloadScriptingHooks();
