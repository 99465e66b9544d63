#include "platform/stage/internal/null_audio_output.h"

#include <algorithm>
#include <cmath>

namespace stage {

void NullAudioOutput::advance(double seconds) {
    if (!(seconds > 0.0)) return;
    m_elapsedSeconds += seconds;
    // Frames are owed for the whole elapsed time, not per call, so fractions of a frame carry
    // over; the small margin keeps 60 frames of 1/60 s from falling one frame short of a second.
    const auto owed = static_cast<int64_t>(std::floor(m_elapsedSeconds * m_mixer.outputRate() + 1e-6));
    constexpr int64_t kChunkFrames = 4096;
    m_scratch.resize(2 * kChunkFrames);
    while (m_consumedFrames < owed) {
        int64_t frames = std::min(kChunkFrames, owed - m_consumedFrames);
        m_mixer.mix(m_scratch.data(), frames);
        m_consumedFrames += frames;
    }
}

}  // namespace stage
