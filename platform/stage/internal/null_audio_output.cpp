#include "platform/stage/internal/null_audio_output.h"

#include <algorithm>
#include <cmath>

namespace stage {

void NullAudioOutput::advance(double seconds)
{
    if (!(seconds > 0.0))
        return;
    elapsedSeconds_ += seconds;
    // Frames are owed for the whole elapsed time, not per call, so fractions of a frame carry
    // over; the small margin keeps 60 frames of 1/60 s from falling one frame short of a second.
    const auto owed = static_cast<int64_t>(std::floor(elapsedSeconds_ * mixer_.outputRate() + 1e-6));
    constexpr int64_t kChunkFrames = 4096;
    scratch_.resize(2 * kChunkFrames);
    while (consumedFrames_ < owed) {
        int64_t frames = std::min(kChunkFrames, owed - consumedFrames_);
        mixer_.mix(scratch_.data(), frames);
        consumedFrames_ += frames;
    }
}

}  // namespace stage
