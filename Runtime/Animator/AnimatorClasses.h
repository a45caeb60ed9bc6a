#pragma once

// The animator module's class run: registers the animator asset classes (the avatar, and the
// controllers when they exist) with the class registry, the renamed fields of their constants, and
// builds the human trait names and the human value names. Called once by the player's start-up
// (and by tests); a second call does nothing.
void RegisterAnimatorClasses();
