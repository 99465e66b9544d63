// Sound files are outside input (song packages carry the mp3s): both decoders must end every
// input in a sound or an error, and a sound they give must be whole frames of a usable format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/stage/internal/pcm_buffer.h"

namespace {

void checkSound(const stage::PcmLoad& load)
{
    if (!load.pcm) {
        if (load.error.empty())
            std::abort();
        return;
    }
    const stage::PcmBuffer& pcm = *load.pcm;
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0)
        std::abort();
    if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    checkSound(stage::decodeWav(bytes));
    checkSound(stage::decodeMp3(bytes));
    return 0;
}
