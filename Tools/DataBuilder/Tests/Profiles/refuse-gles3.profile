# A device profile whose GL refuses ES 3.0 contexts: the player falls back to the ES 2.0 device.
refuseGLES = 3
