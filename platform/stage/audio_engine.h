// The engine's audio: sounds from mp3 and WAV files, decoded whole and mixed by us, played by
// id. Output through SDL2 audio when the director has a window, and a null output on the
// director's clock otherwise, so that positions in tests follow tick(dt) exactly.
#pragma once

#include <functional>
#include <string>

namespace stage {

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;  // 0 is never a valid id either; ids start at 1

    // Playback
    // Starts the sound at once (decoding it first unless it is cached) and returns its id, or
    // INVALID_AUDIO_ID (logged) when the file cannot be read. Names are looked up in FileUtils'
    // search paths. Volume clamps to 0..1.
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f);
    // The id becomes invalid; its finish callback is not called.
    static void stop(int audioId);
    static void stopAll();
    static void pause(int audioId);
    static void resume(int audioId);
    // The names the game's code uses for pause and resume.
    static void selfPause(int audioId) { pause(audioId); }
    static void selfResume(int audioId) { resume(audioId); }
    static bool isPaused(int audioId);  // false for an invalid id

    // Sound
    static float getVolume(int audioId);               // 0 for an invalid id
    static void setVolume(int audioId, float volume);  // Clamps to 0..1.
    // Seconds from the start of the file, paused or not; negative for an invalid id.
    static double getCurrentTime(int audioId);
    // Also while paused. Fails for an invalid id and for times outside 0 <= seconds < duration.
    static bool setCurrentTime(int audioId, double seconds);
    static double getDuration(int audioId);  // seconds; negative for an invalid id

    // Called on the main thread, in the media step of the frame in which the sound ended by
    // itself (never for a looping sound, never after stop); the id is invalid by then.
    static void
    setFinishCallback(int audioId,
                      const std::function<void(int audioId, const std::string& filePath)>& callback);

    // Cache
    // Decodes the file now so that play2d starts without delay; false (logged) when it cannot.
    static bool preload(const std::string& filePath);
    // Stops the file's sounds and forgets its decoded samples.
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    // Output
    // "null" or "sdl2": $KV_AUDIO_OUTPUT when set, else "sdl2" when the director's back end has
    // a real clock, else "null"; "null" also when SDL2 audio cannot open (no sound device).
    static std::string getOutputName();
    // Stops every sound, closes the output and empties the cache; the next call opens it again.
    static void end();
};

}  // namespace stage
