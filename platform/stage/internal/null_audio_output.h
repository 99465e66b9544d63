// The output of tests and of machines without sound: it consumes exactly the frames that the
// frame clock's time calls for and drops them, so positions follow the clock to the frame.
// Implemented: frame-exact consumption on the given clock. Missing: sound.
#pragma once

#include "platform/stage/internal/audio_output.h"

#include <cstdint>
#include <vector>

namespace stage {

class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(AudioMixer& mixer)
        : mixer_(mixer)
    {
    }

    std::string name() const override { return "null"; }
    void advance(double seconds) override;

    int64_t consumedFrames() const { return consumedFrames_; }
    double elapsedSeconds() const { return elapsedSeconds_; }

private:
    AudioMixer& mixer_;
    double elapsedSeconds_ = 0.0;
    int64_t consumedFrames_ = 0;
    std::vector<float> scratch_;
};

}  // namespace stage
