// Reads a sound file whole and hands it to the decoder its first bytes call for.
#include "platform/stage/internal/pcm_buffer.h"

#include <cstring>
#include <fstream>
#include <algorithm>

namespace stage {

PcmLoad loadSoundFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return PcmLoad::failure("cannot open sound file " + path);
    file.seekg(0, std::ios::end);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return PcmLoad::failure("cannot read sound file " + path);
    bool isWave = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    PcmLoad load = isWave ? decodeWav(bytes) : decodeMp3(bytes);
    if (!load.pcm)
        load.error = path + ": " + load.error;
    return load;
}

}  // namespace stage
