// Output through an SDL2 audio device: float stereo at the mixer's rate, pulled by SDL's thread.
// Implemented: playback on the default device, closing on destruction. Missing: device choice,
// latency compensation of the reported positions (they lead the speaker by one device buffer).
#include "platform/stage/internal/audio_output.h"

#include <SDL.h>

namespace stage {
namespace {

class SdlAudioOutput : public AudioOutput {
public:
    explicit SdlAudioOutput(AudioMixer& mixer)
        : mixer_(mixer)
    {
    }
    ~SdlAudioOutput() override
    {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        if (subsystemStarted_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    std::string name() const override { return "sdl2"; }
    void advance(double) override { }  // SDL's thread keeps the time

    bool open(std::string& error)
    {
        subsystemStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!subsystemStarted_) {
            error = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = mixer_.outputRate();
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &SdlAudioOutput::pull;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0) {
            error = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

private:
    static void pull(void* self, Uint8* stream, int byteCount)
    {
        auto* output = static_cast<SdlAudioOutput*>(self);
        output->mixer_.mix(reinterpret_cast<float*>(stream), byteCount / static_cast<int>(2 * sizeof(float)));
    }

    AudioMixer& mixer_;
    bool subsystemStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> openSdlAudioOutput(AudioMixer& mixer, std::string& error)
{
    auto output = std::make_unique<SdlAudioOutput>(mixer);
    if (!output->open(error))
        return nullptr;
    return output;
}

}  // namespace stage
