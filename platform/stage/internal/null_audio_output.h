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
    explicit NullAudioOutput(AudioMixer& mixer) : m_mixer(mixer) {}

    std::string name() const override { return "null"; }
    void advance(double seconds) override;

    int64_t consumedFrames() const { return m_consumedFrames; }
    double elapsedSeconds() const { return m_elapsedSeconds; }

private:
    AudioMixer& m_mixer;
    double m_elapsedSeconds = 0.0;
    int64_t m_consumedFrames = 0;
    std::vector<float> m_scratch;
};

}  // namespace stage
