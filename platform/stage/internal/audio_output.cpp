/*
 * Picks an audio output by name, "null" or "sdl2"; any other name gives null with the reason
 * written to error.
 */
#include "platform/stage/internal/audio_output.h"

#include "platform/stage/internal/null_audio_output.h"

namespace stage {

std::unique_ptr<AudioOutput> openAudioOutput(const std::string& name, AudioMixer& mixer, std::string& error)
{
    if (name == "null")
        return std::make_unique<NullAudioOutput>(mixer);
    if (name == "sdl2")
        return openSdlAudioOutput(mixer, error);
    error = "unknown audio output \"" + name + "\"";
    return nullptr;
}

}  // namespace stage
