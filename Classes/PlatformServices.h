#pragma once

#include <string>

// The platform services of the start-up list: the notification tables and the delegate's
// notification forwarders, the input-script events of the ad and GameKit stand-ins and, with
// the managed runtime, the delivery of queued GameCenter callbacks.
void RegisterPlatformServices();
// Reads the GameKit stand-in's profile named by "-gamekit <file>"; false with error when it does
// not load.
bool LoadPlatformServiceProfiles(std::string& error);
