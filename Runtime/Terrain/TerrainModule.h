#pragma once

// The terrain as an engine module: RegisterTerrainModule appends one hook pair to the module table
// (a row of VOREL_ENGINE_MODULE_LIST when VOREL_WITH_TERRAIN_MODULE is set). Its class hook
// registers the terrain classes; its internal-call hook is null, since the engine's generated
// table registers the terrain's script calls.

void RegisterTerrainModule();
// The module's class hook.
void RegisterTerrainClasses();
