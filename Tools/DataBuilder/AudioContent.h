#pragma once

// Sound payloads of the content builder: 'vorbis "<file>.wav"' gives a field the Ogg Vorbis bytes
// of a 16-bit PCM WAV file (mono or stereo, any rate), encoded with libvorbisenc, so the game's
// clips are stored compressed while their sources stay plain, reviewable signals.

#include <string>

// The Ogg Vorbis stream of the WAV bytes; false with the reason for anything but a RIFF WAVE file
// of 16-bit PCM samples in one or two channels.
bool EncodeWavAsVorbis(const std::string& wav, std::string& ogg, std::string& error);
