#pragma once

// The classes a camera draws besides its renderers (projectors, lens flares, halos): adds their
// class registration hook and fills the camera render's flare row. Called once at start-up, before
// the class registry is built; calling again only refills the row.
void RegisterSceneRenderingClasses();
