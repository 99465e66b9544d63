// Reads a sound file whole and hands it to the decoder its first bytes call for.
#include "platform/stage/internal/pcm_buffer.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace stage {

PcmLoad loadSoundFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return PcmLoad::failure("cannot open sound file " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return PcmLoad::failure("cannot read sound file " + path);
  bool isWave = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
  PcmLoad load = isWave ? decodeWav(bytes) : decodeMp3(bytes);
  if (!load.pcm) load.error = path + ": " + load.error;
  return load;
}

}  // namespace stage
