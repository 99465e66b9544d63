/*
 * Sounds are played through a lazily opened audio stack. The first call to any entry point goes
 * through audio(), which builds the mixer and an output and registers runMediaStep with the
 * director once. play2d resolves the name, takes decoded samples from the cache keyed by full
 * path, hands them to the mixer under a fresh id and records the id in sounds. Each frame,
 * runMediaStep reports mixer-finished ids to their callbacks. end() drops all of this, but it
 * keeps nextId and the frame service, so the next call reopens with new ids.
 */
#include "platform/stage/audio_engine.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/stage/director.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/internal/audio_mixer.h"
#include "platform/stage/internal/audio_output.h"
#include "platform/stage/log.h"

namespace stage {
namespace {

constexpr int kOutputRate = 44100;

using FinishCallback = std::function<void(int, const std::string&)>;

// Everything end() closes.
struct OpenAudio {
    AudioMixer mixer{kOutputRate};
    std::unique_ptr<AudioOutput> output;
    std::map<std::string, std::shared_ptr<const PcmBuffer>> cache;  // by full path
    struct Sound {
        std::string filePath;  // as the caller named it
        std::string fullPath;
        FinishCallback onFinish;
    };
    std::map<int, Sound> sounds;  // what the mixer plays, by id
};

struct AudioState {
    std::unique_ptr<OpenAudio> open;
    int nextId = 1;  // never reused, not even after end(), so an old id cannot reach a new sound
    // Stays true after end(), so reopening never registers runMediaStep a second time;
    // runMediaStep returns early while nothing is open.
    bool hasFrameService = false;
};

AudioState& state()
{
    static AudioState audio;
    return audio;
}

std::string chooseOutputName()
{
    // An empty variable counts as unset and falls through to the clock check.
    if (const char* name = std::getenv("KV_AUDIO_OUTPUT"); name != nullptr && *name != '\0')
        return name;
    const GLView* view = Director::getInstance()->getOpenGLView();
    const bool realClock =
        view != nullptr && view->getBackend() != nullptr && view->getBackend()->hasRealClock();
    return realClock ? "sdl2" : "null";
}

void runMediaStep(float dt);

OpenAudio& audio()
{
    AudioState& audioState = state();
    if (!audioState.open) {
        auto open = std::make_unique<OpenAudio>();
        const std::string name = chooseOutputName();
        std::string error;
        // The mixer is passed by reference and lives in the same OpenAudio, which keeps it alive
        // as long as the output.
        open->output = openAudioOutput(name, open->mixer, error);
        if (!open->output) {
            log("AudioEngine: output \"%s\" unavailable (%s); sounds play silently", name.c_str(),
                error.c_str());
            // Falls back to the null output, so every later call can still reach output and mixer.
            open->output = openAudioOutput("null", open->mixer, error);
        }
        audioState.open = std::move(open);
    }
    if (!audioState.hasFrameService) {
        Director::getInstance()->addFrameService(FramePhase::Media, runMediaStep);
        audioState.hasFrameService = true;
    }
    return *audioState.open;
}

// The director's media step: the null output consumes the frame's time, the frame's changes
// start from here, and the sounds that ended hear about it.
void runMediaStep(float dt)
{
    AudioState& audioState = state();
    if (!audioState.open)
        return;
    audioState.open->output->advance(dt);
    audioState.open->mixer.markFrame();
    // state() is read afresh on each pass because a callback may have called end() or stopped
    // other sounds.
    for (int id : audioState.open->mixer.takeFinished()) {
        // The callback may call back into the engine (even end()), so nothing is held across it.
        if (!state().open)
            return;
        auto found = state().open->sounds.find(id);
        if (found == state().open->sounds.end())
            continue;
        // The entry is moved out and erased before the call, so the id is already invalid inside
        // the callback, and a stop() from there finds nothing.
        OpenAudio::Sound sound = std::move(found->second);
        state().open->sounds.erase(found);
        if (sound.onFinish)
            sound.onFinish(id, sound.filePath);
    }
}

// A name found in the resource search paths, else the name itself (whose load then fails).
std::string fullPathOf(const std::string& filePath)
{
    const FileUtils* files = FileUtils::getInstance();
    // Unknown names pass through unchanged, so the load fails and logs under the caller's name.
    return files->isFileExist(filePath) ? files->fullPathForFilename(filePath) : filePath;
}

std::shared_ptr<const PcmBuffer> load(OpenAudio& open, const std::string& fullPath)
{
    // Only successful decodes are cached, so a file that failed is read again on the next play or
    // preload.
    if (auto cached = open.cache.find(fullPath); cached != open.cache.end())
        return cached->second;
    PcmLoad loaded = loadSoundFile(fullPath);
    if (!loaded.pcm) {
        log("AudioEngine: %s", loaded.error.c_str());
        return nullptr;
    }
    auto sound = std::make_shared<const PcmBuffer>(std::move(*loaded.pcm));
    open.cache.emplace(fullPath, sound);
    return sound;
}

}  // namespace

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume)
{
    OpenAudio& open = audio();
    std::string fullPath = fullPathOf(filePath);
    auto sound = load(open, fullPath);
    if (!sound)
        return INVALID_AUDIO_ID;
    // The id is taken only after a successful load, so failed plays use up no id.
    const int id = state().nextId++;
    // Starts without a finish callback; setFinishCallback fills it in afterwards.
    open.sounds[id] = OpenAudio::Sound{filePath, std::move(fullPath), nullptr};
    open.mixer.add(id, std::move(sound), loop ? Looping::Forever : Looping::Once, volume);
    return id;
}

void AudioEngine::stop(int audioId)
{
    OpenAudio& open = audio();
    open.mixer.remove(audioId);
    // Erasing the record here is what keeps a stopped sound's callback from ever running.
    open.sounds.erase(audioId);
}

void AudioEngine::stopAll()
{
    OpenAudio& open = audio();
    open.mixer.removeAll();
    open.sounds.clear();
}

void AudioEngine::pause(int audioId)
{
    audio().mixer.setPaused(audioId, true);
}
void AudioEngine::resume(int audioId)
{
    audio().mixer.setPaused(audioId, false);
}
bool AudioEngine::isPaused(int audioId)
{
    return audio().mixer.isPaused(audioId);
}

float AudioEngine::getVolume(int audioId)
{
    return audio().mixer.volume(audioId);
}
void AudioEngine::setVolume(int audioId, float volume)
{
    audio().mixer.setVolume(audioId, volume);
}
double AudioEngine::getCurrentTime(int audioId)
{
    return audio().mixer.position(audioId);
}
bool AudioEngine::setCurrentTime(int audioId, double seconds)
{
    return audio().mixer.setPosition(audioId, seconds);
}
double AudioEngine::getDuration(int audioId)
{
    return audio().mixer.duration(audioId);
}

void AudioEngine::setFinishCallback(int audioId, const FinishCallback& callback)
{
    OpenAudio& open = audio();
    if (auto found = open.sounds.find(audioId); found != open.sounds.end())
        found->second.onFinish = callback;
}

bool AudioEngine::preload(const std::string& filePath)
{
    return load(audio(), fullPathOf(filePath)) != nullptr;
}

void AudioEngine::uncache(const std::string& filePath)
{
    OpenAudio& open = audio();
    const std::string fullPath = fullPathOf(filePath);
    // Every playing sound of that file is stopped before its samples are forgotten; erase returns
    // the next iterator, so the loop stays valid.
    for (auto sound = open.sounds.begin(); sound != open.sounds.end();) {
        if (sound->second.fullPath == fullPath) {
            open.mixer.remove(sound->first);
            sound = open.sounds.erase(sound);
        } else {
            ++sound;
        }
    }
    open.cache.erase(fullPath);
}

void AudioEngine::uncacheAll()
{
    // All sounds are stopped first, so no sound outlives the cache entry it was playing from.
    stopAll();
    audio().cache.clear();
}

std::string AudioEngine::getOutputName()
{
    return audio().output->name();
}

void AudioEngine::end()
{
    // Destroying OpenAudio closes the output and drops the mixer, the cache and every callback
    // without calling them.
    state().open.reset();
}

}  // namespace stage
