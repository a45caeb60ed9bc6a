#pragma once

// The matrix stack of the script GL calls starts at depth 1 with the identity in its bottom slot
// of each of its three stacks; this registers the start-up callback that sets them.
void RegisterGLMatrixStackStartupCallback();
