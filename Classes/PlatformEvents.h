#pragma once

// Platform events that must reach scripts but arrive outside the frame: each is kept as a pending
// flag and delivered once per frame from the player loop's platform-notification step, however
// often it was raised in between. Main thread only.

void NotifyDisplaysUpdated();
void NotifyBannerClicked();
void NotifyBannerLoaded();
void NotifyInterstitialLoaded();
// In this order: "FireDisplaysUpdated", "FireBannerWasClicked", "FireBannerWasLoaded",
// "FireInterstitialWasLoaded", each for a set flag, which is then cleared.
void SendPlatformNotificationsToScripts();
