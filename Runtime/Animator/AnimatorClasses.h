#pragma once

// The animator module's class run: registers the animator asset classes (the controllers' base
// RuntimeAnimatorController (93), AnimatorController (91) with its clip-change handler, Avatar
// (90)) with the class registry and the renamed fields of their constants, and builds the human
// trait names and the human value names. Called once by the player's start-up (and by tests); a
// second call does nothing.
void RegisterAnimatorClasses();
