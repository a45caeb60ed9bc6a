#pragma once

// Navigation as an engine module: RegisterNavigationModule appends one hook pair to the module
// table (the first row of VOREL_ENGINE_MODULE_LIST when VOREL_WITH_NAVIGATION_MODULE is set). Its
// class hook registers the navigation classes in order: the layer table (126), the nav-mesh asset
// (194), the agent (195), the scene's nav-mesh settings (196), whose start-up hook makes the
// navigation manager, and the off-mesh link (191).
// Its second hook is null.

void RegisterNavigationModule();
// The module's class hook.
void RegisterNavigationClasses();
