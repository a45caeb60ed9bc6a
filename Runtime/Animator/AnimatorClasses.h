#pragma once

// The animator module's class run: registers the animator asset classes (the controllers' base
// RuntimeAnimatorController (93), AnimatorController (91), whose class initialiser registers its
// clip-change handler, and Avatar (90), whose class initialiser builds the human trait names and
// the human value names and whose cleanup frees the trait names) with the class registry, and the
// renamed fields of their constants. Called once by the player's start-up (and by tests) before
// the object model starts; a second call does nothing.
void RegisterAnimatorClasses();
