// Where mixed frames go. Outputs are registered by name: "null" consumes frames on the frame
// clock it is given (the director's, manual in tests) and plays nothing; "sdl2" plays through an
// SDL2 audio device, whose own thread pulls frames from the mixer.
#pragma once

#include "platform/stage/internal/audio_mixer.h"

#include <memory>
#include <string>

namespace stage {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::string name() const = 0;
    // Called once a frame on the main thread with the frame's length in seconds.
    virtual void advance(double seconds) = 0;
};

// Opens the named output over the mixer; null with the reason in error when it cannot.
std::unique_ptr<AudioOutput> openAudioOutput(const std::string& name, AudioMixer& mixer, std::string& error);

std::unique_ptr<AudioOutput> openSdlAudioOutput(AudioMixer& mixer, std::string& error);

}  // namespace stage
