# The host's device profile that refuses API 3: the player falls back to the ES 2.0 device.
refuseGLES = 3
