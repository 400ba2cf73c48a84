#pragma once

#include <optional>
#include <string>

#include "api/messages.h"

namespace hub {

struct AudioProbe {
  AudioMetadata metadata;
  std::string report;
};

// Reads an audio file's container (MP3, FLAC, WAV, AIFF, Ogg Vorbis and
// Opus, MP4, AAC in ADTS frames) for its default track's frame count, sample
// rate and bit depth, and the ID3v2 tags at its head. Nothing when the file cannot be read as audio. Reads only the
// headers it needs, never the whole file.
std::optional<AudioProbe> probe_audio(const std::string& path);

}  // namespace hub
